import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
    parsePresetStore, serializePresetStore, persistPresets, withSaved, withRenamed, withDeleted, sortedPresetNames,
    presetLoadDocument, presetName, PRESETS_KEY, MAX_PRESET_NAME_LENGTH,
} from '../src/logic/presetStore.js';

class MemoryStorage {
    constructor(text, { failWrites = false } = {}) { this.data = new Map(); if (text !== undefined) this.data.set(PRESETS_KEY, text); this.failWrites = failWrites; }
    getItem(k) { return this.data.has(k) ? this.data.get(k) : null; }
    setItem(k, v) { if (this.failWrites) throw new Error('QuotaExceededError'); this.data.set(k, String(v)); }
}

test('the store reader takes only a plain object of plain-object records', () => {
    const rec = { v: 2, slots: [] };
    const rows = [
        ['not json', []],
        ['null', []],
        ['[]', []],
        ['42', []],
        ['"text"', []],
        ['{"a": 1, "b": null, "c": [], "d": "x"}', []],
        ['{"__proto__": {"v": 2}}', ['__proto__']],
        ['{"constructor": {"v": 2}, "toString": {"v": 2}}', ['constructor', 'toString']],
        ['{"<img src=x onerror=alert(1)>": {"v": 2}}', ['<img src=x onerror=alert(1)>']],
        ['{" padded ": {"v": 2}, "": {"v": 2}, "ok": {"v": 2}}', ['ok']],
        [JSON.stringify({ ['n'.repeat(MAX_PRESET_NAME_LENGTH + 1)]: rec, fine: rec }), ['fine']],
    ];
    for (const [text, names] of rows) assert.deepEqual([...parsePresetStore(text).keys()], names, text.slice(0, 40));
    assert.deepEqual([...parsePresetStore(null).keys()], []);
    const proto = parsePresetStore('{"__proto__": {"v": 7}}');
    assert.deepEqual(proto.get('__proto__'), { v: 7 });
    assert.equal(({}).v, undefined, 'no prototype was touched');
});

test('the written text is one object in creation order that reads back the same', () => {
    let map = new Map();
    for (const n of ['zeta', '__proto__', 'Alpha', 'constructor']) map = withSaved(map, n, { v: 2, name: n });
    const text = serializePresetStore(map);
    assert.deepEqual(Object.keys(JSON.parse(text)), ['zeta', '__proto__', 'Alpha', 'constructor']);
    assert.deepEqual([...parsePresetStore(text)], [...map]);
    assert.deepEqual(sortedPresetNames(parsePresetStore(JSON.stringify({ b: {}, '9x': {}, '10x': {}, B: {}, a: {} }))), ['10x', '9x', 'B', 'a', 'b']);
});

test('save, rename and delete keep the place and refuse what they must', () => {
    let map = withSaved(new Map(), ' one ', { v: 1 });
    map = withSaved(map, 'two', { v: 2 });
    map = withSaved(map, 'one', { v: 3 });
    assert.deepEqual([...map.keys()], ['one', 'two']);
    assert.equal(map.get('one').v, 3, 'an existing name is replaced');
    assert.equal(withSaved(new Map(), '   ', { v: 1 }), null);
    assert.equal(withSaved(new Map(), 'x', [1]), null);
    const renamed = withRenamed(new Map(map), 'one', '  uno ');
    assert.deepEqual([...renamed.keys()], ['uno', 'two']);
    for (const bad of ['two', 'one', '  ', 'x'.repeat(MAX_PRESET_NAME_LENGTH + 1)]) assert.equal(withRenamed(new Map(map), 'one', bad), null, bad);
    assert.deepEqual([...withDeleted(new Map(map), 'one').keys()], ['two']);
    assert.equal(withDeleted(new Map(map), 'nope'), null);
    assert.equal(presetName(' a '), 'a');
});

test('a change reads the store afresh, so presets of another page survive', () => {
    const storage = new MemoryStorage(JSON.stringify({ mine: { v: 1 } }));
    // Another page saved meanwhile.
    storage.setItem(PRESETS_KEY, JSON.stringify({ mine: { v: 1 }, theirs: { v: 2 } }));
    const r = persistPresets(storage, (m) => withSaved(m, 'new', { v: 3 }));
    assert.equal(r.ok, true);
    assert.deepEqual(Object.keys(JSON.parse(storage.getItem(PRESETS_KEY))), ['mine', 'theirs', 'new']);
    const bad = new MemoryStorage('not json');
    persistPresets(bad, (m) => withSaved(m, 'a', { v: 1 }));
    assert.deepEqual(JSON.parse(bad.getItem(PRESETS_KEY)), { a: { v: 1 } });
});

test('a failed write reports failure and leaves the store as it was', () => {
    const storage = new MemoryStorage(JSON.stringify({ kept: { v: 1 } }), { failWrites: true });
    const r = persistPresets(storage, (m) => withSaved(m, 'lost', { v: 2 }));
    assert.equal(r.ok, false);
    assert.deepEqual([...r.map.keys()], ['kept']);
    const throwing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
    assert.deepEqual(persistPresets(throwing, (m) => withSaved(m, 'x', {})).ok, false);
});

test('a load applies the setting without the snapshot bank', () => {
    const rec = { v: 2, scale: 'DORIAN', snapAutoplay: 1, snapHas: [1, 1, 0, 0], snapActive: [0, 1, 0, 0], uiBlob: '{}', snapBank: [], _savedAt: 5, snapRepeats: [2, 2, 2, 2] };
    assert.deepEqual(presetLoadDocument(rec), { v: 2, scale: 'DORIAN', snapRepeats: [2, 2, 2, 2] });
});

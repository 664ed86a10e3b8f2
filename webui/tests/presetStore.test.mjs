import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
    parsePresetStore, presetStoreText, listedPresets, persistPresets, withSaved, withRenamed, withDeleted, sortedPresetNames,
    presetLoadDocument, presetName, PRESETS_KEY, UNREADABLE_PRESETS_KEY,
} from '../src/logic/presetStore.js';

class MemoryStorage {
    constructor(text, { failWrites = false, kept } = {}) {
        this.data = new Map();
        if (text !== undefined) this.data.set(PRESETS_KEY, text);
        if (kept !== undefined) this.data.set(UNREADABLE_PRESETS_KEY, kept);
        this.failWrites = failWrites;
    }
    getItem(k) { return this.data.has(k) ? this.data.get(k) : null; }
    setItem(k, v) { if (this.failWrites) throw new Error('QuotaExceededError'); this.data.set(k, String(v)); }
}

const listed = (text) => [...listedPresets(parsePresetStore(text)).keys()];
const storeOf = (entries) => entries.reduce((st, [n, r]) => withSaved(st, n, r), parsePresetStore(null));

test('the store reader lists only plain-object records under trimmed names', () => {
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
        [JSON.stringify({ ['n'.repeat(65)]: rec, fine: rec }), ['n'.repeat(65), 'fine']],
        ['{"a": {"v": 1}, "a": "x"}', []],          // a reader takes the last member of a name
        ['{"a": "x", "a": {"v": 1}}', ['a']],
    ];
    for (const [text, names] of rows) assert.deepEqual(listed(text), names, text.slice(0, 40));
    assert.deepEqual(listed(null), []);
    for (const text of ['not json', 'null', '[]', '42', '"text"', '']) assert.equal(parsePresetStore(text).readable, false, text);
    assert.equal(parsePresetStore(null).readable, true, 'nothing stored yet');
    const proto = listedPresets(parsePresetStore('{"__proto__": {"v": 7}}'));
    assert.deepEqual(proto.get('__proto__'), { v: 7 });
    assert.equal(({}).v, undefined, 'no prototype was touched');
});

test('the written text is one object in creation order that reads back the same', () => {
    const store = storeOf(['zeta', '__proto__', 'Alpha', 'constructor'].map((n) => [n, { v: 2, name: n }]));
    const text = presetStoreText(store);
    assert.deepEqual(Object.keys(JSON.parse(text)), ['zeta', '__proto__', 'Alpha', 'constructor']);
    assert.deepEqual([...listedPresets(parsePresetStore(text))], [...listedPresets(store)]);
    assert.deepEqual(sortedPresetNames(listedPresets(parsePresetStore(JSON.stringify({ b: {}, '9x': {}, '10x': {}, B: {}, a: {} })))), ['10x', '9x', 'B', 'a', 'b']);
});

test('save, rename and delete keep the place and refuse what they must', () => {
    const empty = parsePresetStore(null);
    let map = withSaved(empty, ' one ', { v: 1 });
    map = withSaved(map, 'two', { v: 2 });
    map = withSaved(map, 'one', { v: 3 });
    const names = (st) => [...listedPresets(st).keys()];
    assert.deepEqual(names(map), ['one', 'two']);
    assert.equal(listedPresets(map).get('one').v, 3, 'an existing name is replaced');
    assert.equal(withSaved(empty, '   ', { v: 1 }), null);
    assert.equal(withSaved(empty, 'x', [1]), null);
    const renamed = withRenamed(map, 'one', '  uno ');
    assert.deepEqual(names(renamed), ['uno', 'two']);
    assert.deepEqual(names(withRenamed(map, 'one', 'x'.repeat(65))), ['x'.repeat(65), 'two'], 'a long name is a name');
    for (const bad of ['two', 'one', '  ']) assert.equal(withRenamed(map, 'one', bad), null, bad);
    assert.deepEqual(names(withDeleted(map, 'one')), ['two']);
    assert.equal(withDeleted(map, 'nope'), null);
    assert.equal(presetName(' a '), 'a');
    assert.deepEqual(names(map), ['one', 'two'], 'a change leaves the store it was given as it was');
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
    assert.equal(bad.getItem(UNREADABLE_PRESETS_KEY), 'not json', 'the unreadable text is kept first');
});

test('a failed write reports failure and leaves the store as it was', () => {
    const storage = new MemoryStorage(JSON.stringify({ kept: { v: 1 } }), { failWrites: true });
    const r = persistPresets(storage, (m) => withSaved(m, 'lost', { v: 2 }));
    assert.equal(r.ok, false);
    assert.deepEqual([...listedPresets(r.store).keys()], ['kept']);
    const throwing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
    assert.deepEqual(persistPresets(throwing, (m) => withSaved(m, 'x', {})).ok, false);
});

test('a load applies the setting without the snapshot bank', () => {
    const rec = { v: 2, scale: 'DORIAN', snapAutoplay: 1, snapHas: [1, 1, 0, 0], snapActive: [0, 1, 0, 0], uiBlob: '{}', snapBank: [], _savedAt: 5, snapRepeats: [2, 2, 2, 2] };
    assert.deepEqual(presetLoadDocument(rec), { v: 2, scale: 'DORIAN', snapRepeats: [2, 2, 2, 2] });
});

test('every member a change is not about goes back byte for byte, unreadable ones included', () => {
    // Members as other writers leave them: spacing, number spellings, escapes, keys that
    // JSON.stringify would reorder, repeated keys, and values the bar cannot list.
    const members = [
        '"pretty" : {\n  "v": 2,\n  "scale": "\\u00c9OLIAN",\n  "2": 1.0, "1": 1e2,\n  "v": 3\n}',
        '"\\u0061b":{"v":2,"slots":[ ]}',
        `"${'L'.repeat(100)}": {"v": 2}`,
        '"__proto__": {"v": 2, "__proto__": {"x": 1}}',
        '"constructor": {}',
        '"text": "just a string"',
        '"number": -0.50',
        '"list": [ {"v": 2} ]',
        '"nothing": null',
        '" padded ": {"v": 2}',
        '"": {"v": 2}',
        '"twice": {"v": 1}',
        '"twice": {"v": 2}',
    ];
    const text = `{ ${members.join(' ,\n ')} }`;
    const steps = [
        // change, the members it is about (by index), which alone may differ from then on
        [(st) => withSaved(st, 'mine', { v: 9 }), []],
        [(st) => withRenamed(st, 'mine', 'ours'), []],
        [(st) => withSaved(st, 'ours', { v: 10 }), []],
        [(st) => withDeleted(st, 'ours'), []],
        [(st) => withRenamed(st, 'ab', 'abc'), [1]],
        [(st) => withDeleted(st, 'L'.repeat(100)), [1, 2]],
        [(st) => withSaved(st, 'twice', { v: 3 }), [1, 2, 12]],
    ];
    const storage = new MemoryStorage(text);
    assert.deepEqual(sortedPresetNames(listedPresets(parsePresetStore(text))),
        ['L'.repeat(100), '__proto__', 'ab', 'constructor', 'pretty', 'twice']);
    for (const [change, rewritten] of steps) {
        const r = persistPresets(storage, change);
        assert.equal(r.ok, true);
        const now = storage.getItem(PRESETS_KEY);
        members.forEach((m, i) => {
            if (rewritten.includes(i)) return;
            assert.equal(now.split(m).length, 2, `member ${i} kept once, as it was, after ${change}`);
        });
    }
    const now = storage.getItem(PRESETS_KEY);
    assert.ok(now.includes('"abc":{"v":2,"slots":[ ]}'), 'a renamed record keeps its text');
    assert.deepEqual(JSON.parse(now).twice, { v: 3 }, 'a save replaces the member a reader takes for its name');
    assert.equal(storage.getItem(UNREADABLE_PRESETS_KEY), null, 'an object store needs no keeping');
});

test('a store that is no object is kept under the second key before the first write', () => {
    const cases = [
        // stored text, text already kept, write ok, kept after
        ['[{"v": 2}]', undefined, true, '[{"v": 2}]'],
        ['"a string"', undefined, true, '"a string"'],
        ['{"a": {"v": 2}', undefined, true, '{"a": {"v": 2}'],
        ['{"a": {"v": 2}', '{"a": {"v": 2}', true, '{"a": {"v": 2}'],   // kept already
        ['[1]', '{"older": {}}', false, '{"older": {}}'],                  // never over another kept text
    ];
    for (const [text, kept, ok, keptAfter] of cases) {
        const storage = new MemoryStorage(text, { kept });
        const r = persistPresets(storage, (st) => withSaved(st, 'new', { v: 2 }));
        assert.equal(r.ok, ok, text);
        assert.equal(storage.getItem(UNREADABLE_PRESETS_KEY), keptAfter, text);
        if (ok) assert.deepEqual(JSON.parse(storage.getItem(PRESETS_KEY)), { new: { v: 2 } }, text);
        else assert.equal(storage.getItem(PRESETS_KEY), text, `${text}: left as it was`);
        assert.equal(r.store.readable, ok, text);
    }
});

// The presets bar against the page's local storage: save, rename, load, delete, a refused
// write, hostile names, two pages that share one storage, and stores written by others whose
// records the bar cannot list or the page did not change, which go back as they were.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';

const KEY = 'corvane.presets';
const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), KEY);
// Names as the stored text holds them, read in the page ("__proto__" would not survive a transfer).
const storedNames = (page) => page.evaluate((k) => Object.keys(JSON.parse(localStorage.getItem(k) || '{}')), KEY);

async function ready(h, doc) {
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', doc);
    await waitReady(h.page);
    await h.page.click('[data-presets-open]');
}

// Types a name and saves; the engine answers the request with doc.
async function save(h, name, doc) {
    await h.page.fill('[data-preset-name]', name);
    const since = (await h.events()).length;
    await h.page.click('[data-preset-save]');
    await h.waitForEvent('requestFullState', { since });
    await h.fire('fullState', doc);
}

async function openList(h) {
    if (!(await h.page.$('[data-preset-list]'))) await h.page.click('[data-preset-load]');
    await h.page.waitForSelector('[data-preset-list]');
}

test('save, rename, load and delete; a load sends only what differs and leaves the bank alone', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        const docA = engineDocument();
        await ready(h, docA);
        await save(h, '  alpha  ', docA);
        await page.waitForFunction(() => document.querySelector('[data-preset-name]').value === '');
        let s = await stored(page);
        assert.deepEqual(Object.keys(s), ['alpha']);
        assert.equal(s.alpha.scale, 'DORIAN');
        assert.equal(typeof s.alpha._savedAt, 'number');

        const long = '<b>a very long preset name</b> that goes on and on to the end';
        await save(h, long, docA);
        await page.waitForFunction((n) => Object.keys(JSON.parse(localStorage.getItem('corvane.presets'))).includes(n), long);
        await openList(h);
        const shown = await page.$eval(`[data-preset-list]`, (el) => ({ b: el.querySelectorAll('b').length, text: el.textContent }));
        assert.equal(shown.b, 0, 'names are text, never markup');
        assert.ok(shown.text.includes(long));
        await screenshot(page, 'presets-long-name');

        // Rename: trimmed, same place; a taken name is refused.
        await page.click('[data-preset-rename-mode]');
        await page.click('[data-preset-entry="alpha"]');
        await page.fill('[data-preset-rename]', long);
        await page.press('[data-preset-rename]', 'Enter');
        assert.deepEqual(Object.keys(await stored(page)), ['alpha', long]);
        await page.click('[data-preset-entry="alpha"]');
        await page.fill('[data-preset-rename]', '  beta ');
        await page.press('[data-preset-rename]', 'Enter');
        assert.deepEqual(Object.keys(await stored(page)), ['beta', long]);
        // Escape cancels, and the blur that follows commits nothing.
        await page.click('[data-preset-entry="beta"]');
        await page.fill('[data-preset-rename]', 'gamma');
        await page.press('[data-preset-rename]', 'Escape');
        await page.waitForSelector('[data-preset-entry="beta"]');
        assert.deepEqual(Object.keys(await stored(page)), ['beta', long]);
        await page.click('[data-preset-rename-mode]');

        // The engine moves on: another scale, one rest cell, autoplay on.
        const docB = engineDocument({ scale: 'LYDIAN', snapAutoplay: 1, restSteps: [1, ...new Array(31).fill(0)], snapHas: [1, 1, 0, 0] });
        await h.fire('fullState', docB);
        await nextFrames(page);
        const since = (await h.events()).length;
        // Timed inside the page: the click handler, the apply, the render and the push effects.
        const t0 = await page.evaluate(() => {
            const t = performance.now();
            document.querySelector('[data-preset-entry="beta"]').click();
            return t;
        });
        const first = await h.waitForEvent('setScale', { since });
        await h.waitForEventCount(33, { since });
        await nextFrames(page);
        const sent = (await h.events()).slice(since);
        const names = [...new Set(sent.map((e) => e.name))].sort();
        assert.deepEqual(names, ['setRest', 'setScale']);
        assert.equal(sent.filter((e) => e.name === 'setRest').length, 32);
        assert.equal(first.payload.name, 'DORIAN');
        console.log(`# preset load: click to first engine event ${(first.t - t0).toFixed(1)} ms`);
        assert.equal(await page.inputValue('[data-preset-name]'), 'beta');

        // A save right after a load takes the engine's answer, never the loaded document.
        await save(h, 'after', docB);
        await page.waitForFunction(() => 'after' in JSON.parse(localStorage.getItem('corvane.presets')));
        assert.equal((await stored(page)).after.scale, 'LYDIAN');

        await openList(h);
        await page.click('[data-preset-delete="beta"]');
        assert.deepEqual(Object.keys(await stored(page)), [long, 'after']);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('a refused write says "not saved" and keeps the store; two pages keep each other\'s presets', async () => {
    const stale = '{"__proto__": {"v": 2, "scale": "MAJOR", "slots": []}, "broken": 7, "list": []}';
    const h = await openPage({ storage: { [KEY]: stale } });
    try {
        const doc = engineDocument();
        await ready(h, doc);
        await openList(h);
        assert.deepEqual(await h.page.$$eval('[data-preset-entry]', (els) => els.map((e) => e.textContent)), ['__proto__']);

        const second = await h.openSecond();
        await ready(second, doc);
        await save(h, 'one', doc);
        await h.page.waitForFunction(() => 'one' in JSON.parse(localStorage.getItem('corvane.presets')));
        await save(second, 'two', doc);
        await second.page.waitForFunction(() => 'two' in JSON.parse(localStorage.getItem('corvane.presets')));
        assert.deepEqual((await storedNames(h.page)).sort(), ['__proto__', 'broken', 'list', 'one', 'two']);
        // The first page follows the store.
        await h.page.waitForSelector('[data-preset-entry="two"]');

        await h.page.evaluate(() => {
            const real = Storage.prototype.setItem;
            Storage.prototype.setItem = function (k, v) {
                if (k === 'corvane.presets') throw new DOMException('full', 'QuotaExceededError');
                return real.call(this, k, v);
            };
        });
        await save(h, 'lost', doc);
        await h.page.waitForSelector('[data-preset-notice]');
        assert.equal(await h.page.textContent('[data-preset-notice]'), 'not saved');
        assert.equal(await h.page.inputValue('[data-preset-name]'), 'lost');
        assert.ok(!(await h.page.$('[data-preset-entry="lost"]')));
        await h.page.click('[data-preset-delete="one"]');
        assert.ok(await h.page.$('[data-preset-entry="one"]'), 'a delete that was not written is rolled back');
        assert.deepEqual((await storedNames(h.page)).sort(), ['__proto__', 'broken', 'list', 'one', 'two']);
        assert.deepEqual(h.errors, []);
        assert.deepEqual(second.errors, []);
    } finally {
        await h.close();
    }
});

test('damaged preset records load within the setters\' ranges, with the events that go out', async () => {
    const base = engineDocument();
    const slot0 = (over) => [{ ...base.slots[0], ...over }, ...base.slots.slice(1)];
    const records = [
        // name, record fields, the non-slot events the load sends, the NOTE LENGTH shown
        ['long scale', { scale: 'X'.repeat(3000) }, [], '65%'],
        ['huge divMult', { divMult: 1e9 }, [['setDivMult', { idx: 6 }]], '65%'],
        ['negative note length', { globalNoteLen: -50 }, [['setGlobalNoteLen', { len: 0 }]], '0%'],
        ['note length a text', { globalNoteLen: '90' }, [], '65%'],
        ['huge squeeze', { pitchSqzHi: 1e9 }, [['setSqzHi', { value: 1 }]], '65%'],
        ['huge speed', { slots: slot0({ speedIdx: 99 }) }, [], '65%'],
    ];
    const storage = Object.fromEntries(records.map(([name, fields]) => [name, { ...base, ...fields, _savedAt: 1 }]));
    const h = await openPage({ storage: { [KEY]: JSON.stringify(storage) } });
    try {
        const { page } = h;
        await ready(h, base);
        for (const [name, , want, noteLength] of records) {
            // Each load starts from the engine's document, applied and synced.
            await h.fire('fullState', base);
            await nextFrames(page);
            await openList(h);
            const since = (await h.events()).length;
            await page.click(`[data-preset-entry="${name}"]`);
            // The load has rendered when the name field shows the preset; its events follow the render.
            await page.waitForFunction((n) => document.querySelector('[data-preset-name]').value === n, name);
            await nextFrames(page);
            const sent = (await h.events()).slice(since);
            const others = sent.filter((e) => !/^setSlot/.test(e.name)).map((e) => [e.name, e.payload]);
            assert.deepEqual(others, want, name);
            const speeds = sent.filter((e) => e.name === 'setSlotSpeed').map((e) => e.payload.idx);
            assert.deepEqual(speeds, name === 'huge speed' ? [6, 3, 4, 3] : [], `${name}: rates`);
            assert.equal(await page.textContent('[data-info-id="note_length"] [data-value]'), noteLength, name);
            assert.deepEqual(h.errors, [], name);
        }
    } finally {
        await h.close();
    }
});

// Stored texts as other writers leave them: spaced and escaped differently from what the page
// writes, so a record that was parsed and written again would not match its old text.
const KEPT = 'corvane.presets.unreadable';
const rec = (scale) => `{\n  "v": 2, "scale": "${scale}", "slots": [ ],\n  "globalNoteLen": 70.0, "2": 1, "1": 2\n}`;
const LONG_NAME = 'A preset named by another copy of the page, far longer than the sixty-four characters the list shows in full';
const member = (name, text) => `${JSON.stringify(name)} : ${text}`;
const objectStore = (members) => `{ ${members.join(',\n  ')} }`;

const storeCases = [
    // title, stored members (or the whole text when it is no object), what is kept already under
    // the second key, the names listed
    ['long names', [member(LONG_NAME, rec('LYDIAN')), member('short', rec('MAJOR'))], null, [LONG_NAME, 'short']],
    ['unreadable records', [
        member('text', '"a string where a record belongs"'), member('number', '-0.50'), member('list', '[ {"v": 2} ]'),
        member('nothing', 'null'), member(' padded ', rec('MAJOR')), member('', rec('MAJOR')), member('fine', rec('DORIAN')),
    ], null, ['fine']],
    ['__proto__ and other odd keys', [
        member('__proto__', rec('PHRYGIAN')), member('constructor', rec('MAJOR')), member('toString', '{}'),
        '"\\u0061b\\u00e9" : {"v": 2}', member('<img src=x onerror=alert(1)>', '{"v":2}'),
    ], null, ['<img src=x onerror=alert(1)>', '__proto__', 'ab\u00e9', 'constructor', 'toString']],
    ['not an object: an array', '[ {"v": 2, "scale": "MAJOR"} ]', null, []],
    ['not an object: a string', '"presets"', null, []],
    ['broken JSON', '{"kept": {"v": 2, "scale": "MAJOR"}', null, []],
    ['broken JSON, another text kept already', '{"newer": {"v": 2}', '{"older": {"v": 2}}', []],
];

test('stores written by others: the bar saves, renames and deletes its own presets and leaves every other record as it was', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        const doc = engineDocument();
        for (const [title, members, keptBefore, listed] of storeCases) {
            const isObject = Array.isArray(members);
            const text = isObject ? objectStore(members) : members;
            await page.evaluate(([k, v, k2, v2]) => {
                localStorage.setItem(k, v);
                if (v2 === null) localStorage.removeItem(k2);
                else localStorage.setItem(k2, v2);
            }, [KEY, text, KEPT, keptBefore]);
            await page.reload();
            await ready(h, doc);
            const storedText = () => page.evaluate((k) => localStorage.getItem(k), KEY);
            const kept = () => page.evaluate((k) => localStorage.getItem(k), KEPT);
            const notice = async () => ((await page.$('[data-preset-notice]')) ? page.textContent('[data-preset-notice]') : '');
            // Every member the page did not touch is in the stored text once, exactly as it was.
            const untouched = async (step) => {
                const now = await storedText();
                if (isObject) for (const m of members) assert.equal(now.split(m).length, 2, `${title}, ${step}: ${m.slice(0, 30)}`);
            };
            assert.equal(await notice(), isObject ? '' : 'stored presets could not be read', title);
            if (title === 'broken JSON') await screenshot(page, 'presets-store-unreadable');
            if (listed.length) {
                await openList(h);
                assert.deepEqual(await page.$$eval('[data-preset-entry]', (els) => els.map((e) => e.getAttribute('data-preset-entry'))), listed, title);
            }
            assert.equal(await page.isDisabled('[data-preset-load]'), listed.length === 0, title);

            await save(h, 'mine', doc);
            if (keptBefore !== null) {
                // The earlier kept text is never replaced, so the store stays as it is and nothing is saved.
                await page.waitForFunction(() => /not saved/.test(document.querySelector('[data-preset-notice]')?.textContent || ''));
                assert.equal(await notice(), 'not saved \u00b7 stored presets could not be read', title);
                assert.equal(await storedText(), text, title);
                assert.equal(await kept(), keptBefore, title);
                assert.deepEqual(h.errors, [], title);
                continue;
            }
            await page.waitForFunction((k) => JSON.parse(localStorage.getItem(k)).mine !== undefined, KEY);
            await untouched('after a save');
            if (!isObject) {
                assert.equal(await kept(), text, `${title}: the unreadable text is kept first`);
                assert.deepEqual(await storedNames(page), ['mine'], title);
                assert.equal(await notice(), '', `${title}: the store reads again`);
            } else {
                assert.equal(await kept(), null, title);
            }
            await openList(h);
            await page.click('[data-preset-rename-mode]');
            await page.click('[data-preset-entry="mine"]');
            await page.fill('[data-preset-rename]', 'ours');
            await page.press('[data-preset-rename]', 'Enter');
            await page.click('[data-preset-rename-mode]');
            await untouched('after a rename');
            await page.click('[data-preset-delete="ours"]');
            await untouched('after a delete');
            const names = await storedNames(page);
            assert.ok(!names.includes('mine') && !names.includes('ours'), `${title}: ${names}`);
            if (!isObject) assert.equal(await kept(), text, title);
            else assert.equal(await storedText(), `{${members.join(',')}}`, `${title}: only the spacing between records differs`);
            assert.deepEqual(h.errors, [], title);
        }
    } finally {
        await h.close();
    }
});

test('a long name is listed cut, shows in full on hover, and loads, renames and deletes', async () => {
    const members = [member(LONG_NAME, rec('LYDIAN')), member('short', rec('MAJOR'))];
    const h = await openPage({ storage: { [KEY]: objectStore(members) } });
    try {
        const { page } = h;
        await ready(h, engineDocument());
        await openList(h);
        const entry = `[data-preset-entry="${LONG_NAME}"]`;
        const look = await page.$eval(entry, (e) => ({ cut: e.scrollWidth > e.clientWidth, overflow: getComputedStyle(e).textOverflow, text: e.textContent }));
        assert.deepEqual(look, { cut: true, overflow: 'ellipsis', text: LONG_NAME });
        await page.hover(entry);
        assert.equal(await page.getAttribute(entry, 'title'), `${LONG_NAME}\nClick to load`);
        await page.hover('[data-preset-entry="short"]');
        assert.equal(await page.getAttribute('[data-preset-entry="short"]', 'title'), 'Click to load', 'a name that fits keeps the plain hint');
        await screenshot(page, 'presets-long-name-cut');

        const since = (await h.events()).length;
        await page.click(entry);
        await h.waitForEvent('setScale', { since, where: (p) => p.name === 'LYDIAN' });
        assert.equal(await page.inputValue('[data-preset-name]'), LONG_NAME);

        await openList(h);
        await page.click('[data-preset-rename-mode]');
        await page.hover(entry);
        assert.equal(await page.getAttribute(entry, 'title'), `${LONG_NAME}\nClick to rename`);
        await page.click(entry);
        assert.equal(await page.inputValue('[data-preset-rename]'), LONG_NAME);
        await page.fill('[data-preset-rename]', 'renamed');
        await page.press('[data-preset-rename]', 'Enter');
        const stored = () => page.evaluate((k) => localStorage.getItem(k), KEY);
        assert.ok((await stored()).includes(`"renamed":${rec('LYDIAN')}`), 'a renamed record keeps its text');
        const longer = `${LONG_NAME}, renamed again`;
        await page.click('[data-preset-entry="renamed"]');
        await page.fill('[data-preset-rename]', longer);
        await page.press('[data-preset-rename]', 'Enter');
        await page.click('[data-preset-rename-mode]');
        assert.deepEqual(await storedNames(page), [longer, 'short']);
        await page.click(`[data-preset-delete="${longer}"]`);
        assert.equal(await stored(), `{${members[1]}}`);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

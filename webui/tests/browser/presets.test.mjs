// The presets bar against the page's local storage: save, rename, load, delete, a refused
// write, hostile names, and two pages that share one storage.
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
        assert.deepEqual((await storedNames(h.page)).sort(), ['__proto__', 'one', 'two']);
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
        assert.deepEqual((await storedNames(h.page)).sort(), ['__proto__', 'one', 'two']);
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

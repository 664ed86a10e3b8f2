// A page nobody can see (its window minimised or hidden by its host): it takes every playhead
// and pattern and keeps counting cycles, but draws none of it; shown again, it draws the latest
// at once. Chromium keeps a headless page visible, so the test tells the page it is hidden the
// way the web view does: document.visibilityState and a "visibilitychange" event.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nextFrames } from './harness.mjs';
import { engineDocument, displayedGates, gatesAtCycle, openWithState } from './stateDocument.mjs';

const setVisibility = (page, state) => page.evaluate((s) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => s });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => s === 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
}, state);

// Where the pads show the playhead: "cluster-step", or "" for none.
const litStep = (page) => page.evaluate(() => [...document.querySelectorAll('svg[data-cluster] rect[data-playhead]')]
    .map((r) => r.closest('svg[data-cluster]').getAttribute('data-cluster') + '-' + r.getAttribute('data-playhead')).join());

test('a hidden page takes every playhead and draws none; shown again it shows the latest playhead and cycle at once', async () => {
    const doc = engineDocument();
    const h = await openWithState(doc);
    try {
        await h.fire('playhead', { cluster: 1, step: 2 });
        await h.page.waitForFunction(() => document.querySelector('svg[data-cluster="1"] rect[data-playhead="2"]') !== null, null, { timeout: 20000 });
        const gatesBefore = await displayedGates(h.page);

        await setVisibility(h.page, 'hidden');
        await h.page.evaluate(() => {
            window.__padChanges = 0;
            const observer = new MutationObserver((changes) => { window.__padChanges += changes.length; });
            document.querySelectorAll('svg[data-cluster]').forEach((svg) =>
                observer.observe(svg, { subtree: true, childList: true, attributes: true, characterData: true }));
        });
        // Two cycles' starts and steps between them, at a step's pace: nothing of it is drawn.
        for (const head of [{ cluster: 2, step: 5 }, { cluster: 0, step: 0 }, { cluster: 3, step: 1 }, { cluster: 0, step: 0 }, { cluster: 2, step: 6 }]) {
            await h.fire('playhead', head);
            await h.page.waitForTimeout(60);
        }
        await nextFrames(h.page);
        assert.equal(await h.page.evaluate(() => window.__padChanges), 0, 'the hidden page drew');
        assert.equal(await litStep(h.page), '1-2');
        assert.deepEqual(await displayedGates(h.page), gatesBefore);

        const shownAt = Date.now();
        await setVisibility(h.page, 'visible');
        await h.page.waitForFunction(() => document.querySelector('svg[data-cluster="2"] rect[data-playhead="6"]') !== null, null, { timeout: 20000 });
        const shownMs = Date.now() - shownAt;
        assert.equal(await litStep(h.page), '2-6');
        assert.deepEqual(await displayedGates(h.page), gatesAtCycle(doc, 2), 'the cycles counted while hidden');
        console.log(`shown again: the latest playhead drawn ${shownMs} ms after the page became visible`);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('a hidden page takes the engine\'s pattern and draws it only when shown again', async () => {
    // The snapshot window's roll shows the engine's pattern while the active slot holds nothing.
    const h = await openWithState(engineDocument({ snapHas: [0, 0, 0, 0], snapActive: [1, 0, 0, 0] }),
        { view: 'snapshot', viewport: { width: 360, height: 720 } });
    try {
        const pattern = (onSteps) => Array.from({ length: 32 }, (_, i) => ({ on: onSteps.includes(i) ? 1 : 0, raw: 0.5 }));
        const notesShown = () => h.page.$$eval('[data-note]', (els) => els.map((e) => +e.getAttribute('data-note')).join());
        await h.fire('pattern', pattern([1, 4]));
        await h.page.waitForFunction(() => [...document.querySelectorAll('[data-note]')].map((e) => e.getAttribute('data-note')).join() === '1,4',
            null, { timeout: 20000 });

        await setVisibility(h.page, 'hidden');
        await h.fire('pattern', pattern([2, 6]));
        await h.fire('pattern', pattern([3, 7, 9]));
        await nextFrames(h.page);
        assert.equal(await notesShown(), '1,4', 'the hidden page drew the pattern');
        assert.deepEqual(await h.page.evaluate(() => QuillPattern.filter((c) => c.on).length), 3, 'the page took the latest pattern');

        await setVisibility(h.page, 'visible');
        await h.page.waitForFunction(() => [...document.querySelectorAll('[data-note]')].map((e) => e.getAttribute('data-note')).join() === '3,7,9',
            null, { timeout: 20000 });
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

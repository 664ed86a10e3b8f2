// Boot of the page: the handshake with the engine, the first state, the fallback without one,
// the splash stages, the snapshot view and the scaled canvas.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openPage, distDir } from './harness.mjs';
import { engineDocument, displayedGates, waitReady, sleep } from './stateDocument.mjs';
import { computeSteps } from '../../src/logic/algo.js';
import { markFirstFrame, perEvent } from './timing.mjs';

const expectedGates = (doc) => doc.slots.map((s, i) => computeSteps(s.mode, s, i, { tick: 0 }).bits.join(''));

test('handshake: the state is asked for first and nothing else goes out before it arrives', async () => {
    const h = await openPage();
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        await sleep(1200); // a while in which only requests may go out
        const before = await h.events();
        assert.ok(before.length >= 1 && before.length <= 2, `one request from the bridge, at most one from the view: ${before.length}`);
        assert.deepEqual([...new Set(before.map((e) => e.name))], ['requestFullState']);
        for (const e of before) assert.deepEqual(e.payload, {});
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('a state document is applied and nothing of it is sent back', async () => {
    const h = await openPage();
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        const doc = engineDocument();
        const fired = await h.fire('fullState', doc);
        assert.equal(fired.listeners, 1);
        await waitReady(h.page);
        assert.deepEqual(await displayedGates(h.page), expectedGates(doc));
        assert.deepEqual(await h.page.evaluate(() => window.QuillState.scale), 'DORIAN');
        // Past the preview delay and several frames: still only the requests.
        await sleep(900);
        const later = await h.events();
        assert.deepEqual([...new Set(later.map((e) => e.name))], ['requestFullState']);
        // The same document again, as after a snapshot recall: still nothing.
        await h.fire('fullState', engineDocument());
        await sleep(600);
        assert.equal((await h.events()).length, later.length);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('a state document that came before the view mounted is applied at mount without a second request', async () => {
    const doc = engineDocument({ slots: engineDocument().slots.map((s) => ({ ...s, mode: 'GRIDS' })) });
    const app = fs.readFileSync(path.join(distDir, 'compiled/app.js'), 'utf8');
    const early = `window.__tesselHarness.fire("fullState", ${JSON.stringify(doc)});\n${app}`;
    const h = await openPage({ overrides: { 'compiled/app.js': early } });
    try {
        await waitReady(h.page);
        assert.deepEqual(await displayedGates(h.page), expectedGates(doc));
        await sleep(2300); // past the 2000 ms fallback: no second request
        const sent = await h.events();
        assert.deepEqual(sent.map((e) => e.name), ['requestFullState']);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('without any state document the page becomes usable after 2000 ms and pushes only what the user edits', async () => {
    // When the view appears, and when it turns ready, in page time.
    const watchReady = () => {
        new MutationObserver(() => {
            const el = document.querySelector('[data-quill-scan]');
            if (!el) return;
            if (window.__mountAt === undefined) window.__mountAt = performance.now();
            if (window.__readyAt === undefined && el.getAttribute('data-ready') === '1') window.__readyAt = performance.now();
        }).observe(document, { subtree: true, childList: true, attributes: true });
    };
    for (const juce of [true, false]) {
        const h = await openPage({ juce, initScripts: [watchReady] });
        try {
            await waitReady(h.page);
            const { mountAt, readyAt } = await h.page.evaluate(() => ({ mountAt: window.__mountAt, readyAt: window.__readyAt }));
            // The observer notes the mount only after the (long) first commit's task, so on a busy
            // machine the mount can be seen up to a few hundred ms late; ready at once would be ~0.
            assert.ok(readyAt - mountAt >= 1700, `ready only after the fallback (${(readyAt - mountAt).toFixed(0)} ms after mount)`);
            await sleep(700); // a while of nothing: page defaults are not pushed later either
            assert.deepEqual(h.errors, []);
            if (!juce) continue;
            const sent = await h.events();
            assert.deepEqual([...new Set(sent.map((e) => e.name))], ['requestFullState'], 'page defaults never reach the engine');
            await h.page.click('svg[data-cluster="2"] rect[data-step="4"]');
            const edit = await h.waitForEvent('setManualOverride', { since: sent.length, timeout: 20000 });
            const after = (await h.events()).slice(sent.length);
            assert.equal(after.length, 32);
            assert.ok(after.every((e) => e.name === 'setManualOverride'));
            assert.deepEqual(after[2 * 8 + 4].payload, { slot: 2, step: 4, value: 1 });
            assert.deepEqual(edit.payload, { slot: 0, step: 0, value: 0 });
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    }
});

test('splash stages advance in order and the main view replaces the splash', async () => {
    const watchStages = () => {
        window.__stages = [];
        new MutationObserver(() => {
            const el = document.getElementById('boot-stage');
            const t = el ? el.textContent : null;
            if (t && window.__stages[window.__stages.length - 1] !== t) window.__stages.push(t);
        }).observe(document, { subtree: true, childList: true, characterData: true });
    };
    const h = await openPage({ initScripts: [watchStages] });
    try {
        await h.page.waitForSelector('[data-quill-scan]');
        const stages = await h.page.evaluate(() => window.__stages);
        assert.deepEqual(stages, ['LOADING ENGINE\u2026', 'LOADING REACT\u2026', 'LOADING UI\u2026', 'MOUNTING\u2026']);
        assert.equal(await h.page.$('#boot-splash'), null);
        assert.equal(await h.page.title(), 'Tessel Quillon');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the snapshot view is chosen by the query and never shows the splash', async () => {
    const cases = [
        { query: 'view=snapshot&v=1', snapshot: true },
        { query: 'v=1&x=preview=snapshotty', snapshot: true },
        { query: 'v=1', snapshot: false },
        { query: 'view=snap&v=1', snapshot: false },
    ];
    for (const c of cases) {
        const h = await openPage({ query: c.query, waitUntil: 'domcontentloaded' });
        try {
            const atParse = await h.page.evaluate(() => ({ flag: window.__QUILL_SNAPSHOT_VIEW, splash: !!document.getElementById('boot-splash') }));
            assert.equal(atParse.flag, c.snapshot, c.query);
            if (c.snapshot) assert.equal(atParse.splash, false, 'no splash in the snapshot window');
            await h.page.waitForSelector('[data-quill-scan]');
            const box = await h.page.evaluate(() => {
                const el = document.querySelector('[data-quill-scan]');
                const r = el.getBoundingClientRect();
                return { w: r.width, h: r.height, bg: getComputedStyle(el).backgroundColor, pads: document.querySelectorAll('svg[data-cluster]').length };
            });
            if (c.snapshot) {
                assert.deepEqual([box.w, box.h, box.bg], [1280, 640, 'rgb(10, 8, 18)'], c.query);
                assert.equal(box.pads, 0);
            } else {
                assert.equal(box.pads, 4, c.query);
            }
            assert.deepEqual(h.errors, [], c.query);
        } finally {
            await h.close();
        }
    }
});

test('the design canvas scales to the window and keeps its ratio', async () => {
    const cases = [
        { viewport: { width: 640, height: 320 }, scale: 0.5 },
        { viewport: { width: 2560, height: 1280 }, scale: 2 },
        { viewport: { width: 1000, height: 800 }, scale: 0.78125 },
    ];
    for (const c of cases) {
        const h = await openPage({ viewport: c.viewport });
        try {
            await h.page.waitForSelector('[data-quill-scan]');
            const r = await h.page.evaluate(() => {
                const b = document.querySelector('[data-quill-scan]').getBoundingClientRect();
                return { x: b.x, y: b.y, w: b.width, h: b.height };
            });
            assert.ok(Math.abs(r.w - 1280 * c.scale) < 0.01 && Math.abs(r.h - 640 * c.scale) < 0.01, JSON.stringify(r));
            assert.ok(Math.abs(r.x - (c.viewport.width - r.w) / 2) < 0.01 && Math.abs(r.y - (c.viewport.height - r.h) / 2) < 0.01, 'centred');
            // Keyboard focus and scrolling a control into view (what a browser does for Tab, and
            // playwright before each click) leave the canvas where it is: it has nowhere to scroll,
            // though glows and the info panel's text reach past its edges.
            await h.fire('fullState', engineDocument());
            await waitReady(h.page);
            const after = await h.page.evaluate(({ x, y }) => {
                const canvas = document.querySelector('[data-quill-scan]');
                const moved = [];
                for (const el of canvas.querySelectorAll('button, input, [tabindex], rect[data-step]')) {
                    el.focus();
                    el.scrollIntoView({ block: 'start', inline: 'start' });
                    const b = canvas.getBoundingClientRect();
                    if (b.x !== x || b.y !== y) moved.push(`${el.tagName} ${el.dataset.infoId || ''}: ${b.x},${b.y}`);
                }
                return moved;
            }, r);
            assert.deepEqual(after, [], 'the canvas stays in place');
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    }
    // A resize rescales.
    const h = await openPage({ viewport: { width: 1280, height: 640 } });
    try {
        await h.page.waitForSelector('[data-quill-scan]');
        await h.page.setViewportSize({ width: 640, height: 640 });
        await h.page.waitForFunction(() => Math.abs(document.querySelector('[data-quill-scan]').getBoundingClientRect().width - 640) < 0.01);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('timing: first frame of the main view, applying one state document and one playhead', async () => {
    const runs = [];
    for (let i = 0; i < 3; i++) {
        const h = await openPage({ initScripts: [markFirstFrame] });
        try {
            await h.page.waitForFunction(() => window.__firstFrame !== undefined);
            await h.waitForEvent('requestFullState', { timeout: 20000 });
            const docs = Array.from({ length: 15 }, (_, k) => engineDocument({ seqOffset: k, scale: k % 2 ? 'MAJOR' : 'DORIAN' }));
            const heads = Array.from({ length: 15 }, (_, k) => ({ cluster: k % 4, step: (k * 3) % 8, partnerCluster: -1, partnerStep: -1 }));
            runs.push({
                firstFrame: await h.page.evaluate(() => window.__firstFrame),
                full: await perEvent(h.page, 'fullState', docs),
                head: await perEvent(h.page, 'playhead', heads),
            });
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    }
    const fmt = (v) => v.toFixed(2);
    const line = (k) => runs.map((r) => fmt(r[k])).join(', ');
    console.log(`[timing] navigation to first frame of the main view: ${line('firstFrame')} ms`);
    console.log(`[timing] main-thread time to apply one "fullState" (median per page): ${line('full')} ms`);
    console.log(`[timing] main-thread time to apply one "playhead" (median per page): ${line('head')} ms`);
    for (const r of runs) assert.ok(r.firstFrame > 0 && r.full > 0 && r.head > 0);
});

// The linked pair's halo while linked mode plays: its rings show on screen around the playing
// pair, and what it costs the main thread per "playhead", beside the same view without it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';

const HALO = '[data-pair-halo]';

// Four clusters live, linked mode on, triplets on: the full main view.
async function openLinked() {
    const h = await openPage({ endless: 'running' });
    await h.waitForEvent('requestFullState', { timeout: 60000 });
    await h.fire('fullState', engineDocument({
        linkedMode: 1, divMult: 3,
        holdCount: Object.assign(new Array(32).fill(1), { 4: 2 }),
        ratchetCount: Object.assign(new Array(32).fill(1), { 17: 3 }),
    }));
    await waitReady(h.page);
    await h.page.click('[data-info-id="add_triplet"]');
    await h.page.waitForSelector('[data-cluster-area][data-triplets="1"][data-linked="1"]');
    await h.fire('transport', { bpm: 120, playing: true });
    return h;
}

// Pair A (clusters 0 and 1) plays step k, then pair B: each event names a new step, so each
// restarts the halo of the pair it names.
const heads = (n) => Array.from({ length: n }, (_, k) => {
    const cluster = k % 16 < 8 ? 0 : 2;
    return { cluster, step: k % 8, partnerCluster: cluster + 1, partnerStep: k % 8 };
});

// The top-level tasks of the renderer's threads: its main thread, the compositor and the raster workers.
const TASKS = new Set(['ThreadControllerImpl::RunTask', 'ThreadPool_RunTask', 'TaskGraphRunner::RunTask']);

// Thread time (each thread's own CPU time, from a trace) spent from the first of the events
// until a quarter second after the last, divided by their number: the render each event
// causes and every frame the halo animates in between. main: the page's main thread; page:
// all threads of its renderer (raster and compositor too); frames: frames per second drawn.
async function costPerPlayhead(h, l, gapMs) {
    const cdp = await h.page.context().newCDPSession(h.page);
    const trace = [];
    cdp.on('Tracing.dataCollected', (d) => trace.push(...d.value));
    const complete = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.start', { categories: 'devtools.timeline,toplevel', transferMode: 'ReportEvents' });
    const frames = await h.page.evaluate(async ([list, gap]) => {
        const stamps = [];
        let on = true;
        const tick = (t) => { stamps.push(t); if (on) requestAnimationFrame(tick); };
        requestAnimationFrame(tick);
        console.timeStamp('heads-start');
        for (const p of list) {
            window.__tesselHarness.fire('playhead', p);
            await new Promise((r) => setTimeout(r, gap));
        }
        await new Promise((r) => setTimeout(r, 250));
        console.timeStamp('heads-end');
        on = false;
        return stamps;
    }, [l, gapMs]);
    await cdp.send('Tracing.end');
    await complete;
    await cdp.detach();
    const marks = trace.filter((e) => e.name === 'TimeStamp');
    const { tid, pid } = marks[0];
    const from = marks.find((m) => m.args.data.message === 'heads-start').ts;
    const to = marks.find((m) => m.args.data.message === 'heads-end').ts;
    const tasks = trace.filter((e) => e.pid === pid && e.ph === 'X' && TASKS.has(e.name) && e.ts >= from && e.ts <= to);
    const sum = (list) => list.reduce((a, t) => a + (t.tdur || 0), 0) / 1000 / l.length;
    return { main: sum(tasks.filter((t) => t.tid === tid)), page: sum(tasks), frames: frames.length / ((to - from) / 1e6) };
}

// Pixels of the halo's blue in a ring band around each octagon, counted in a screenshot.
async function blueAround(page) {
    const png = await page.screenshot();
    return page.evaluate(async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const cv = document.createElement('canvas');
        cv.width = img.width;
        cv.height = img.height;
        const cx = cv.getContext('2d');
        cx.drawImage(img, 0, 0);
        const px = cx.getImageData(0, 0, cv.width, cv.height).data;
        const boxes = [0, 1, 2, 3].map((c) => document.querySelector(`svg[data-cluster="${c}"]`).parentElement.getBoundingClientRect());
        const mid = boxes.reduce((m, b) => [m[0] + (b.left + b.width / 2) / 4, m[1] + (b.top + b.height / 2) / 4], [0, 0]);
        return boxes.map((box) => {
            const x0 = box.left + box.width / 2;
            const y0 = box.top + box.height / 2;
            const r = 0.42 * box.width;
            // Only the side facing away from the diamond's centre, where no other octagon's rings reach.
            const out = Math.atan2(y0 - mid[1], x0 - mid[0]);
            let n = 0;
            for (let y = Math.floor(y0 - r - 50); y <= y0 + r + 50; y++) {
                for (let x = Math.floor(x0 - r - 50); x <= x0 + r + 50; x++) {
                    const d = Math.hypot(x - x0, y - y0);
                    if (d < r + 4 || d > r + 48 || x < 0 || y < 0 || x >= cv.width || y >= cv.height) continue;
                    if (Math.cos(Math.atan2(y - y0, x - x0) - out) < Math.SQRT1_2) continue;
                    const i = 4 * (y * cv.width + x);
                    // #5fb3ff and its glow over the dark page: blue clearly above red, green between.
                    if (px[i + 2] > 120 && px[i + 2] > px[i] + 60 && px[i + 1] > px[i] + 20) n++;
                }
            }
            return n;
        });
    }, png.toString('base64'));
}

// Holds the halo's rings at a moment of their animations, so that the screenshot is repeatable.
const holdHaloAt = (page, ms) => page.evaluate((t) => {
    for (const el of document.querySelectorAll('[data-pair-halo]')) {
        for (const a of el.getAnimations({ subtree: true })) { a.pause(); a.currentTime = t; }
    }
}, ms);

test('while linked mode plays, the playing pair shows the halo\'s rings and the silent pair none', async () => {
    const h = await openLinked();
    try {
        const { page } = h;
        // The pointer off every control, so that no hover card covers an octagon.
        await page.mouse.move(700, 632);
        await page.waitForSelector('[data-hover-card]', { state: 'detached', timeout: 20000 });
        await page.waitForFunction(() => document.querySelectorAll('[data-pair-halo]').length === 4, null, { timeout: 20000 });
        const quiet = await blueAround(page);
        const cases = [
            { pair: 'A', head: { cluster: 0, step: 3, partnerCluster: 1, partnerStep: 3 }, ringed: [0, 1] },
            { pair: 'B', head: { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 5 }, ringed: [2, 3] },
        ];
        for (const c of cases) {
            await h.fire('playhead', c.head);
            await page.waitForFunction((ring) => ring.every((k) => document.querySelector(`svg[data-cluster="${k}"]`)
                .parentElement.querySelector('[data-pair-halo][data-pair-flash]')), c.ringed, { timeout: 20000 });
            // Its timing: the near ring once over 520 ms, the three waves over 1200 ms, 150 ms apart.
            const timing = await page.evaluate((k) => [...document.querySelector(`svg[data-cluster="${k}"]`).parentElement
                .querySelector('[data-pair-halo]').getAnimations({ subtree: true })]
                .map((a) => { const t = a.effect.getTiming(); return [a.animationName, t.duration, t.delay, t.iterations]; }), c.ringed[0]);
            assert.deepEqual(timing, [
                ['quillPairPulseRing', 520, 0, 1], ['quillPairWave', 1200, 0, 1], ['quillPairWave', 1200, 150, 1], ['quillPairWave', 1200, 300, 1],
            ]);
            await holdHaloAt(page, 120);
            const seen = await blueAround(page);
            await screenshot(page, `pair-halo-${c.pair}`);
            for (const k of [0, 1, 2, 3]) {
                const added = seen[k] - quiet[k];
                if (c.ringed.includes(k)) assert.ok(added > 400, `pair ${c.pair}: cluster ${k} ringed (${added} more blue pixels)`);
                else assert.ok(Math.abs(added) < 60, `pair ${c.pair}: cluster ${k} without rings (${added} more blue pixels)`);
            }
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the pair halo shows its rings while linked mode plays, at a small cost per "playhead"', async () => {
    const h = await openLinked();
    try {
        const { page } = h;
        const list = heads(24);
        // The page's other endless animations and its video hold still, so that what is left to
        // compare is the playheads' own renders and the halo.
        await page.addStyleTag({ content: `*, *::before, *::after { animation-play-state: paused !important; }
            ${HALO} * { animation-play-state: running !important; }` });
        await page.evaluate(() => { for (const v of document.querySelectorAll('video')) { v.removeAttribute('autoplay'); v.pause(); } });
        // Taken in turns, the lesser of two runs each: a busy machine only ever adds.
        const hide = await page.addStyleTag({ content: `${HALO} { display: none !important; }` });
        const runs = { with: [], without: [] };
        for (let k = 0; k < 2; k++) {
            await hide.evaluate((el) => { el.disabled = true; });
            runs.with.push(await costPerPlayhead(h, list, 125));
            await hide.evaluate((el) => { el.disabled = false; });
            runs.without.push(await costPerPlayhead(h, list, 125));
        }
        const least = (l) => ({ main: Math.min(...l.map((c) => c.main)), page: Math.min(...l.map((c) => c.page)), frames: Math.max(...l.map((c) => c.frames)) });
        const withHalo = least(runs.with);
        const without = least(runs.without);
        const show = (c) => `main thread ${c.main.toFixed(2)} ms, renderer ${c.page.toFixed(2)} ms, ${c.frames.toFixed(1)} frames/s`;
        console.log(`[timing] pair halo: time per "playhead" (full view, linked, 8 per second): with the halo ${show(withHalo)}; without ${show(without)}`);
        assert.ok(without.main > 0 && without.page > 0, 'measured');
        // A halo that re-rasterised a filter on every frame took several times the renderer's time.
        assert.ok(withHalo.page <= 2 * without.page, `renderer time with the halo ${withHalo.page} ms, without ${without.page} ms`);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

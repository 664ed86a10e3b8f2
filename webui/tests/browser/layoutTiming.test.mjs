// Timing of the full views: navigation to the first frame of the main view and of the snapshot
// view, and the main-thread time of one "playhead" in the snapshot view while its sweep runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { markFirstFrame, perEvent } from './timing.mjs';

test('timing: first frame of the main and snapshot views, one "playhead" while the sweep runs', async () => {
    const runs = [];
    for (let i = 0; i < 3; i++) {
        const main = await openPage({ initScripts: [markFirstFrame] });
        let mainFrame;
        try {
            await main.page.waitForFunction(() => window.__firstFrame !== undefined);
            mainFrame = await main.page.evaluate(() => window.__firstFrame);
            assert.deepEqual(main.errors, []);
        } finally {
            await main.close();
        }
        const snap = await openPage({ view: 'snapshot', viewport: { width: 360, height: 720 }, initScripts: [markFirstFrame] });
        try {
            await snap.page.waitForFunction(() => window.__firstFrame !== undefined);
            await snap.waitForEvent('requestFullState');
            await snap.fire('fullState', engineDocument({ snapHas: [1, 0, 0, 0] }));
            await waitReady(snap.page);
            await snap.fire('transport', { bpm: 120, playing: true });
            const heads = Array.from({ length: 15 }, (_, k) => ({ cluster: k % 4, step: (k * 3) % 8, partnerCluster: -1, partnerStep: -1 }));
            runs.push({
                main: mainFrame,
                snap: await snap.page.evaluate(() => window.__firstFrame),
                head: await perEvent(snap.page, 'playhead', heads),
            });
            assert.deepEqual(snap.errors, []);
        } finally {
            await snap.close();
        }
    }
    const line = (k) => runs.map((r) => r[k].toFixed(2)).join(', ');
    console.log(`[timing] navigation to first frame of the full main view: ${line('main')} ms`);
    console.log(`[timing] navigation to first frame of the snapshot view: ${line('snap')} ms`);
    console.log(`[timing] main-thread time per "playhead" in the snapshot view while the sweep runs (median): ${line('head')} ms`);
    for (const r of runs) assert.ok(r.main > 0 && r.snap > 0 && r.head > 0);
});

// The page's own pattern pipeline in the running view: its cycle counter follows the
// playhead reports, LOCK freezes the displayed gates.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nextFrames } from './harness.mjs';
import { engineDocument, displayedGates, gatesAtCycle, openWithState } from './stateDocument.mjs';

test('the cycle counter moves on each report of cluster 0 step 0 while unlocked, and LOCK freezes the gates', async () => {
    const doc = engineDocument();
    const h = await openWithState(doc);
    try {
        const expectTick = async (tick, what) => {
            await h.page.waitForFunction((want) => [0, 1, 2, 3].map((c) => [...document.querySelectorAll(`svg[data-cluster="${c}"] rect[data-step]`)]
                .map((r) => r.getAttribute('data-on')).join('')).join() === want.join(), gatesAtCycle(doc, tick), { timeout: 20000 })
                .catch(async () => assert.deepEqual(await displayedGates(h.page), gatesAtCycle(doc, tick), what));
        };
        await expectTick(0, 'start');
        const reports = [
            [{ cluster: 0, step: 0 }, 1],
            [{ cluster: 0, step: 0 }, 1], // a repeated report of the same step is no new cycle
            [{ cluster: 2, step: 3 }, 1],
            [{ cluster: 0, step: 0 }, 2],
        ];
        for (const [head, tick] of reports) {
            await h.fire('playhead', head);
            await expectTick(tick, JSON.stringify(head));
        }

        // Locked by the engine: the displayed gates stay as they were, whatever arrives.
        const frozen = await displayedGates(h.page);
        await h.fire('fullState', { ...doc, locked: 1 });
        await nextFrames(h.page); // the lock lands before the new parameters do
        const changed = { ...doc, locked: 1, slots: doc.slots.map((s) => ({ ...s, density: 0.1, spread: 0.9 })) };
        await h.fire('fullState', changed);
        await h.fire('playhead', { cluster: 1, step: 0 });
        await h.fire('playhead', { cluster: 0, step: 0 });
        await h.page.waitForTimeout(300);
        assert.deepEqual(await displayedGates(h.page), frozen);
        assert.deepEqual((await h.events()).map((e) => e.name).filter((n) => n !== 'requestFullState'), [], 'nothing echoed');

        // Unlocking while the playhead rests on cluster 0 step 0 counts once; the new parameters show.
        await h.fire('fullState', { ...changed, locked: 0 });
        const want = gatesAtCycle(changed, 3);
        await h.page.waitForFunction((w) => [0, 1, 2, 3].map((c) => [...document.querySelectorAll(`svg[data-cluster="${c}"] rect[data-step]`)]
            .map((r) => r.getAttribute('data-on')).join('')).join() === w.join(), want, { timeout: 20000 })
            .catch(async () => assert.deepEqual(await displayedGates(h.page), want));
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

// Snapshot previews travel in the engine's uiBlob text: only the snapshot window writes it,
// 400 ms after its previews change, and never echoes what the engine already holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.mjs';
import { engineDocument, waitReady, sleep } from './stateDocument.mjs';

const stored = Array.from({ length: 16 }, (_, i) => ({ on: i % 2 === 0, pitch: i % 12, length: 1 + (i % 3) }));
const blank = Array.from({ length: 32 }, () => ({ on: false, pitch: 0, length: 1 }));

test('preview text after a state document, per window', async () => {
    const cases = [
        {
            name: 'snapshot window, stored preview present in the engine text: nothing to send',
            view: 'snapshot', doc: { snapHas: [1, 0, 0, 0], uiBlob: JSON.stringify({ v: 1, slots: [stored, null, null, null] }) }, sends: null,
        },
        {
            name: 'snapshot window, stored slot without a preview: its placeholder goes out once',
            view: 'snapshot', doc: { snapHas: [0, 1, 0, 0] }, sends: [null, blank, null, null],
        },
        {
            name: 'snapshot window, a cleared slot drops its stale preview from the engine text',
            view: 'snapshot', doc: { snapHas: [0, 0, 0, 0], uiBlob: JSON.stringify({ v: 1, slots: [null, null, stored, null] }) }, sends: [null, null, null, null],
        },
        {
            name: 'main window never writes previews',
            view: 'main', doc: { snapHas: [0, 1, 0, 0] }, sends: null,
        },
    ];
    for (const c of cases) {
        const h = await openPage({ view: c.view });
        try {
            await h.waitForEvent('requestFullState', { timeout: 20000 });
            const t = (await h.fire('fullState', engineDocument(c.doc))).t;
            await waitReady(h.page);
            if (c.sends) await h.waitForEvent('setUiBlob');
            else await sleep(900); // past the preview delay: nothing may come
            const blobs = (await h.events()).filter((e) => e.name === 'setUiBlob');
            if (!c.sends) {
                assert.deepEqual(blobs, [], c.name);
                assert.deepEqual(h.errors, []);
                continue;
            }
            assert.equal(blobs.length, 1, c.name);
            assert.ok(blobs[0].t - t >= 390, `${c.name}: sent after the wait (${(blobs[0].t - t).toFixed(0)} ms)`);
            assert.deepEqual(JSON.parse(blobs[0].payload.json), { v: 1, slots: c.sends }, c.name);
            // Applying the same document again sends nothing more: the text was sent already.
            await h.fire('fullState', engineDocument({ ...c.doc, uiBlob: blobs[0].payload.json }));
            await sleep(700); // past the preview delay again: nothing more may come
            assert.equal((await h.events()).filter((e) => e.name === 'setUiBlob').length, 1, c.name);
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    }
});

// The event bridge: typed setters, engine events reaching the page, user edits reaching the
// engine, and the keyboard shortcut.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames, waitUntil } from './harness.mjs';
import { engineDocument, displayedGates, waitReady } from './stateDocument.mjs';

const EM = '\u2014';

test('typed setters send their own event with coerced payloads', async () => {
    const h = await openPage();
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        const cases = [
            [['setSlotParam', 1.9, 7, '0.25'], { slot: 1, key: '7', value: 0.25 }],
            [['setSlotChord', 2, '', ''], { slot: 2, deg: 'I', inv: EM }],
            [['setSlotChord', 0], { slot: 0, deg: 'I', inv: EM }],
            [['setSlotChord', 3, 'vii\u00b0', '-2'], { slot: 3, deg: 'vii\u00b0', inv: '-2' }],
            [['setDetPitch', 0, 1, null], { slot: 0, step: 1, value: -1 }],
            [['setDetPitch', 0, 1, -0.5], { slot: 0, step: 1, value: -1 }],
            [['setDetPitch', 0, 1, 0], { slot: 0, step: 1, value: 0 }],
            [['setDetGate', 3, 7], { slot: 3, step: 7, value: -1 }],
            [['setUiBlob', null], { json: '' }],
            [['setUiBlob', '{"v":1}'], { json: '{"v":1}' }],
            [['setMidiOut', 2.9], { mode: 2 }],
            [['setMidiOut', -2.9], { mode: -2 }],
            [['setDivMult', 'abc'], { idx: 0 }],
            [['setSeqOffset', 2 ** 32 + 5], { offset: 5 }],
            [['setLocked', ''], { locked: 0 }],
            [['setLocked', 'yes'], { locked: 1 }],
            [['setLinkedMode', {}], { enabled: 1 }],
            [['setSnapAutoplay', 0], { enabled: 0 }],
            [['setStepRatchet', 1, 2, 3.7, '0.4', 0.25], { slot: 1, step: 2, count: 3, shape: 0.4, decay: 0.25 }],
            [['setStepHold', 1, 2, 4, 2], { slot: 1, step: 2, count: 4, muted: 1 }],
            [['snapSwap', 1, 3], { a: 1, b: 3 }],
            [['setSnapVelMask', 2, 6, 8, 5], { idx: 2, pulses: 6, length: 8, rotate: 5 }],
            [['setGlobalOverride', 'scale', true], { which: 'scale', on: 1 }],
            [['setKey', 'F#'], { note: 'F#' }],
        ];
        const sent = await h.page.evaluate((list) => {
            const start = window.__tesselHarness.emitted.length;
            for (const [[name, ...args]] of list) window.QuillEngine[name](...args);
            return window.__tesselHarness.emitted.slice(start).map((e) => [e.name, e.payload]);
        }, cases);
        assert.equal(sent.length, cases.length);
        cases.forEach(([[name], payload], i) => assert.deepEqual(sent[i], [name, payload], name));
        const count = await h.page.evaluate(() => Object.keys(window.QuillEngine).length);
        assert.equal(count, 35);
    } finally {
        await h.close();
    }
});

test('a send without the page object, or one that throws, does nothing', async () => {
    const h = await openPage({ juce: false });
    try {
        const r = await h.page.evaluate(() => {
            window.QuillEngine.setScale('MAJOR');
            window.__JUCE__ = { backend: { emitEvent() { throw new Error('gone'); } } };
            window.QuillBridge.send('setKey', { note: 'C' });
            return 'ok';
        });
        assert.equal(r, 'ok');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('engine events reach the page globals and window events', async () => {
    const h = await openPage();
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        await h.page.evaluate(() => {
            window.__seen = [];
            for (const t of ['quillTransport', 'quillPlayhead', 'quillPattern', 'quillFullState', 'quillSnapshotWindowClosed'])
                window.addEventListener(t, (e) => window.__seen.push([t, e.detail === undefined ? null : JSON.parse(JSON.stringify(e.detail))]));
        });
        const pattern = Array.from({ length: 32 }, (_, i) => ({ on: i % 3 === 0 ? 1 : 0, raw: i / 32 }));
        const steps = [
            ['transport', { bpm: 140, playing: true }, ['quillTransport', { bpm: 140, playing: true }]],
            ['transport', { bpm: '90', playing: 1 }, ['quillTransport', { bpm: 140, playing: true }]],
            ['transport', null, null],
            ['playhead', { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 5 }, ['quillPlayhead', { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 5 }]],
            ['playhead', { cluster: 1 }, ['quillPlayhead', { cluster: 1, step: 5, partnerCluster: -1, partnerStep: -1 }]],
            ['playhead', {}, null],
            ['pattern', pattern, ['quillPattern', pattern]],
            ['pattern', null, null],
            ['fullState', null, null],
            ['snapshotWindowClosed', undefined, ['quillSnapshotWindowClosed', null]],
        ];
        for (const [name, payload, want] of steps) {
            const before = await h.page.evaluate(() => window.__seen.length);
            await h.fire(name, payload);
            const seen = await h.page.evaluate((n) => window.__seen.slice(n), before);
            assert.deepEqual(seen, want ? [want] : [], `${name} ${JSON.stringify(payload)}`);
        }
        const globals = await h.page.evaluate(() => ({ t: window.QuillTransport, p: window.QuillPlayhead, pat: window.QuillPattern, s: 'QuillState' in window }));
        assert.deepEqual(globals.t, { bpm: 140, playing: true });
        assert.deepEqual(globals.p, { cluster: 1, step: 5, partnerCluster: -1, partnerStep: -1 });
        assert.deepEqual(globals.pat, pattern);
        assert.equal(globals.s, false);

        // The view draws the playhead on the cluster and step it names.
        await h.fire('playhead', { cluster: 3, step: 6 });
        await h.page.waitForFunction(() => { const p = document.querySelector('svg[data-cluster="3"] rect[data-playhead]'); return !!p && p.getAttribute('data-playhead') === '6' && p.getAttribute('stroke') === '#ff2bd6'; });
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('a user edit after a state document sends its group with the engine values and the edit', async () => {
    const h = await openPage();
    try {
        await h.waitForEvent('requestFullState', { timeout: 20000 });
        const rest = new Array(32).fill(0);
        rest[9] = 1; // cluster 1 step 1 rested
        const doc = engineDocument({ restSteps: rest, manualOverrides: Object.assign(new Array(32).fill(0), { 30: 1 }) });
        await h.fire('fullState', doc);
        await waitReady(h.page);
        await nextFrames(h.page);
        const base = (await h.events()).length;

        // A pad click flips the manual override: all 32 cells go out, the others as the engine has them.
        const before = await displayedGates(h.page);
        await h.page.click('svg[data-cluster="0"] rect[data-step="2"]');
        await h.waitForEventCount(32, { since: base });
        await nextFrames(h.page);
        let sent = (await h.events()).slice(base);
        assert.equal(sent.length, 32);
        sent.forEach((e, i) => assert.deepEqual([e.name, e.payload], ['setManualOverride', { slot: i >> 3, step: i & 7, value: i === 2 || i === 30 ? 1 : 0 }]));
        const after = await displayedGates(h.page);
        assert.notEqual(after[0][2], before[0][2], 'the pad shows the flip at once');

        // A click on a rested pad lifts the rest instead.
        const base2 = (await h.events()).length;
        await h.page.click('svg[data-cluster="1"] rect[data-step="1"]');
        await h.waitForEventCount(32, { since: base2 });
        await nextFrames(h.page);
        sent = (await h.events()).slice(base2);
        assert.equal(sent.length, 32);
        assert.ok(sent.every((e) => e.name === 'setRest' && e.payload.value === 0));
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('Ctrl+Alt+Q clears only the quickstart flag', async () => {
    const h = await openPage({ storage: { 'corvane.quickstart.dismissed': '1', 'corvane.presets': '[]' } });
    try {
        await h.page.waitForSelector('[data-quill-scan]');
        await h.page.keyboard.press('Control+Alt+q');
        const left = await h.page.evaluate(() => ({ q: localStorage.getItem('corvane.quickstart.dismissed'), p: localStorage.getItem('corvane.presets') }));
        assert.deepEqual(left, { q: null, p: '[]' });
        const told = '[Ctrl+Alt+Q] Quickstart dismiss flag cleared. Close and reopen the plugin GUI to see the tour again.';
        await waitUntil(() => h.consoleMessages.some((m) => m.text === told), { what: 'the console line' });
        await h.page.evaluate(() => localStorage.setItem('corvane.quickstart.dismissed', '1'));
        await h.page.keyboard.press('Control+q');
        assert.equal(await h.page.evaluate(() => localStorage.getItem('corvane.quickstart.dismissed')), '1');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

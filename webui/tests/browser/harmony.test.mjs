// The harmony page and the chord sequencer in the running page: chord sends over time on
// playwright's clock, state documents while it plays, empty slots, drops and the key link.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';

const EM = '\u2014';
const chordDoc = (chords, over = {}) => {
    const d = engineDocument({ key: 'C', scale: 'MAJOR', ...over });
    d.slots = d.slots.map((s, i) => ({ ...s, deg: chords[i][0], inv: chords[i][1] || EM }));
    return d;
};
const slotTokens = (page) => page.$$eval('[data-chord-slot]', (els) => els.map((e) => (e.getAttribute('data-filled') === '1' ? e.querySelector('[data-chord-token]').textContent : null)));
const chordSends = (events, from = 0) => events.slice(from).filter((e) => e.name === 'setSlotChord');
const degsOf = (sends) => sends.map((e) => e.payload.deg);

async function openHarmony(h) {
    await h.page.click('[data-info-id="harmony"]');
    await h.page.waitForSelector('[data-harmony-page]');
    // Clicks land where they aim once the entrance animation is over.
    await h.page.evaluate(() => Promise.all(document.querySelector('[data-harmony-page]').getAnimations().map((a) => a.finished)));
}

// Puts a text on a slot the way a drop does.
function dropText(page, slot, text) {
    return page.evaluate(([i, t]) => {
        const dt = new DataTransfer();
        dt.setData('text/plain', t);
        const el = document.querySelector(`[data-chord-slot="${i}"]`);
        el.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
        el.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, [slot, text]);
}

test('the chord sequencer sends each slot for its bars; documents while it plays keep the chords', async () => {
    const h = await openPage({ clock: true });
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        await h.fire('fullState', chordDoc([['I'], ['IV'], ['V'], ['vi']]));
        await waitReady(page);
        await openHarmony(h);
        // Slot 0 lasts 4 bars (the leftmost duration), the others 1.
        const box = await page.locator('[data-chord-duration]').first().boundingBox();
        await page.mouse.click(box.x + 2, box.y + box.height / 2);
        assert.equal(await page.locator('[data-chord-duration]').first().getAttribute('data-chord-duration'), '0');
        await page.clock.pauseAt(Date.now() + 2000);
        const base = (await h.events()).length;
        const t0 = await page.evaluate(() => performance.now());
        await h.fire('transport', { playing: true, bpm: 120 });
        await page.clock.runFor(50);
        let ev = await h.events();
        assert.deepEqual(degsOf(chordSends(ev, base)), ['I', 'I', 'I', 'I'], 'slot 0 plays on all four engine slots');

        // A document of the playing chord (as after a snapshot step) leaves slots and clock alone.
        await h.fire('fullState', chordDoc([['I'], ['I'], ['I'], ['I']], { snapActive: [0, 1, 0, 0] }));
        await page.clock.runFor(50);
        assert.deepEqual(await slotTokens(page), ['I', 'IV', 'V', 'vi']);

        // Bar at 120 BPM: 2 s. Slot 0 for 8 s, then 2 s each.
        const timeline = [[7800, 'I'], [8100, 'IV'], [10100, 'V'], [12100, 'vi'], [14100, 'I']];
        let at = 100;
        let seen = (await h.events()).length;
        for (const [t, deg] of timeline) {
            await page.clock.runFor(t - at);
            at = t;
            ev = await h.events();
            const sends = chordSends(ev, seen);
            if (deg === 'I' && t < 8000) { assert.equal(sends.length, 0, 'nothing before 8 s'); continue; }
            assert.deepEqual(degsOf(sends), [deg, deg, deg, deg], `at ${t} ms`);
            const when = sends[0].t - t0;
            assert.ok(Math.abs(when - (t - 100)) <= 40, `${deg} sent at ${when} ms, expected ${t - 100}`);
            seen = ev.length;
            if (deg === 'IV') {
                // The engine echoes the playing chord: the user's four chords stay.
                await h.fire('fullState', chordDoc([['IV'], ['IV'], ['IV'], ['IV']]));
                await page.clock.runFor(20);
                at += 20;
                assert.deepEqual(await slotTokens(page), ['I', 'IV', 'V', 'vi']);
                seen = (await h.events()).length;
            }
        }
        // Host stops: the four slot chords return.
        await h.fire('transport', { playing: false });
        await page.clock.runFor(50);
        ev = await h.events();
        assert.deepEqual(degsOf(chordSends(ev, seen)), ['I', 'IV', 'V', 'vi']);
        // A host start runs the cycle again from the first filled slot.
        seen = ev.length;
        await h.fire('transport', { playing: true });
        await page.clock.runFor(50);
        assert.deepEqual(degsOf(chordSends(await h.events(), seen)), ['I', 'I', 'I', 'I']);
        await screenshot(page, 'harmony-page');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('empty slots stay empty through the engine; drops take only chord tokens; the wheel sets the key', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        await h.fire('fullState', chordDoc([['I'], ['IV'], ['V'], ['vi']], { key: 'G' }));
        await waitReady(page);
        await openHarmony(h);
        await nextFrames(page);
        assert.equal(await page.$('[data-workflow-pill]'), null, 'no workflow pill over the harmony page');
        let ev = await h.events();
        assert.equal(ev.filter((e) => e.name === 'setKey').length, 0, 'the engine key is not overwritten at start');

        let base = ev.length;
        await page.dblclick('[data-chord-slot="1"]');
        const sent = await h.waitForEvent('setSlotChord', { since: base, where: (p) => p.slot === 1 });
        assert.deepEqual(sent.payload, { slot: 1, deg: EM, inv: EM });
        // The engine's answer holds "—": it reads back as an empty slot and nothing is sent again.
        base = (await h.events()).length;
        await h.fire('fullState', chordDoc([['I'], [EM], ['V'], ['vi']], { key: 'G' }));
        await nextFrames(page);
        await page.waitForTimeout(100);
        assert.deepEqual(await slotTokens(page), ['I', null, 'V', 'vi']);
        assert.equal(chordSends(await h.events(), base).length, 0);

        const rows = [
            ['<img src=x onerror=alert(1)>', null], ['H7', null], ['  Em  ', 'Em'], ['IV/3', 'IV/3'], ['x'.repeat(200), 'IV/3'],
        ];
        for (const [text, want] of rows) {
            await dropText(page, 1, text);
            await nextFrames(page);
            assert.equal((await slotTokens(page))[1], want, JSON.stringify(text.slice(0, 20)));
        }
        // Inversions: 2nd then ROOT.
        await page.click('[data-inversion="1-2"]');
        assert.equal((await slotTokens(page))[1], 'IV/5');
        await page.click('[data-inversion="1-0"]');
        assert.equal((await slotTokens(page))[1], 'IV');

        // Chord-slot clipboard: slot 0's chord, inversion and duration into slot 3.
        await page.click('[data-inversion="0-1"]');
        await page.click('[data-chord-copy="0"]');
        await page.click('[data-chord-paste="3"]');
        assert.equal((await slotTokens(page))[3], 'I/3');
        assert.equal(await page.getAttribute('[data-inversion="3-1"]', 'style').then((st) => /background: rgb\(232, 147, 24\)/.test(st)), true, '1st lit');

        base = (await h.events()).length;
        await page.click('[data-wheel-chord="Am"]');
        const key = await h.waitForEvent('setKey', { since: base });
        assert.equal(key.payload.note, 'A');
        await page.waitForSelector('[data-suggestion="F#m"]'); // Am in A major: the tonic minor, so IV, V, vi, ii follow
        await screenshot(page, 'harmony-suggestions');
        await page.click('[data-harmony-back]');
        await page.waitForSelector('[data-harmony-page]', { state: 'detached' });
        await page.waitForSelector('[data-workflow-pill]');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

// Times every animation-frame callback of the page.
function timeFrames() {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frameMs = [];
    window.requestAnimationFrame = (cb) => raf((ts) => {
        const t = performance.now();
        cb(ts);
        window.__frameMs.push(performance.now() - t);
    });
}

test('a chord-sequencer frame without a chord change commits nothing', async () => {
    const h = await openPage({ initScripts: [timeFrames] });
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        await h.fire('fullState', chordDoc([['I'], ['IV'], ['V'], ['vi']]));
        await waitReady(page);
        await h.fire('transport', { playing: true, bpm: 20 }); // a bar lasts 12 s: no change below
        for (const open of [false, true]) {
            if (open) await openHarmony(h);
            await nextFrames(page);
            const r = await page.evaluate(() => new Promise((resolve) => {
                let mutations = 0;
                const mo = new MutationObserver((list) => { mutations += list.length; });
                mo.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
                window.__frameMs = [];
                // At least a second and three frames; a loaded machine gives few frames a second,
                // so the window grows up to 4 s: both windows stay inside the 12 s bar.
                const t0 = performance.now();
                const done = () => {
                    const elapsed = performance.now() - t0;
                    if (elapsed < 4000 && (elapsed < 1000 || window.__frameMs.length < 3)) return setTimeout(done, 100);
                    mo.disconnect();
                    const ms = window.__frameMs.slice().sort((a, b) => a - b);
                    resolve({ frames: ms.length, mutations, median: ms[ms.length >> 1], max: ms[ms.length - 1] });
                };
                setTimeout(done, 100);
            }));
            console.log(`# chord sequencer frame (harmony page ${open ? 'open' : 'closed'}): ${r.frames} frames, median ${r.median.toFixed(3)} ms, max ${r.max.toFixed(3)} ms, ${r.mutations} DOM mutations`);
            assert.ok(r.frames >= 3, 'the sequencer runs on frames'); // a loaded machine gives few frames a second
            assert.equal(r.mutations, 0);
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

// Element tree of a control without its looks: tags, data attributes and text-free nesting.
const shapeOf = (el) => [el.tagName, [...el.attributes].map((a) => a.name).filter((n) => n.startsWith('data-')).sort().join(' '),
    [...el.children].map(shapeOf)];

test("the harmony page's SCALE, KEY and PROGRESSION rows are the rail's and show what the rail shows", async () => {
    const h = await openPage();
    try {
        const { page } = h;
        await h.waitForEvent('requestFullState');
        await h.fire('fullState', chordDoc([['I'], ['IV'], ['V'], ['vi']]));
        await waitReady(page);
        await openHarmony(h);
        const rows = await page.evaluate(`(() => {
            const shapeOf = ${shapeOf.toString()};
            const pairs = { SCALE: 'scale', KEY: 'key', PROGRESSION: 'prog' };
            return Object.entries(pairs).map(([label, id]) => ({
                label,
                harmony: JSON.stringify(shapeOf(document.querySelector('[data-harmony-row="' + label + '"]').firstElementChild)),
                rail: JSON.stringify(shapeOf(document.querySelector('[data-info-id="' + id + '"]').firstElementChild)),
            }));
        })()`);
        for (const r of rows) assert.equal(r.harmony, r.rail, `${r.label}: the rail's control`);

        // The page's own colours for SCALE: yellow label, pale pink marks.
        const scale = await page.evaluate(() => {
            const row = document.querySelector('[data-harmony-row="SCALE"]');
            const marks = [...row.querySelectorAll('[data-track] > span')].map((s) => getComputedStyle(s).backgroundColor);
            return { label: getComputedStyle(row.querySelector('span')).color, marks: [...new Set(marks)] };
        });
        assert.equal(scale.label, 'rgb(245, 225, 22)');
        assert.ok(scale.marks.includes('rgb(247, 184, 212)'), scale.marks.join(' '));

        const progText = () => page.evaluate(() => ({
            harmony: document.querySelector('[data-harmony-row="PROGRESSION"] [data-value]').textContent,
            rail: document.querySelector('[data-info-id="prog"] [data-value]').textContent,
        }));
        const keyText = () => page.$eval('[data-harmony-row="KEY"] [data-value]', (e) => e.textContent);
        const edits = [
            { name: 'next progression', act: () => page.click('[data-harmony-row="PROGRESSION"] [data-step-dir="1"]'), want: 'i-VII-VI-VII' },
            { name: 'a chord dropped into slot 2', act: () => dropText(page, 1, 'Am/5'), want: 'I-Am/5-VI-VII' },
            { name: 'slot 3 emptied', act: () => page.dblclick('[data-chord-slot="2"]'), want: 'I-Am/5-\u00b7-VII' },
            { name: 'slot 3 back to the preset chord', act: () => dropText(page, 2, 'VI'), want: 'I-Am/5-VI-VII' },
            { name: 'slot 2 back to the preset chord', act: () => dropText(page, 1, 'VII'), want: 'i-VII-VI-VII' },
            { name: 'previous progression, wrapping never needed', act: () => page.click('[data-harmony-row="PROGRESSION"] [data-step-dir="-1"]'), want: 'i-VI-III-VII' },
        ];
        for (const e of edits) {
            await e.act();
            await page.waitForFunction((w) => document.querySelector('[data-info-id="prog"] [data-value]').textContent === w, e.want, { timeout: 20000 })
                .catch(() => {});
            assert.deepEqual(await progText(), { harmony: e.want, rail: e.want }, e.name);
        }

        // KEY wraps at both ends, as on the rail, and reaches the engine.
        const keySteps = [['-1', 'B'], ['1', 'C'], ['1', 'C#']];
        for (const [dir, want] of keySteps) {
            const base = (await h.events()).length;
            await page.click(`[data-harmony-row="KEY"] [data-step-dir="${dir}"]`);
            const sent = await h.waitForEvent('setKey', { since: base });
            assert.equal(sent.payload.note, want);
            assert.equal(await keyText(), want);
        }
        await screenshot(page, 'harmony-rows');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

// The main view's layout controls in the running page: the global rail's rows, the bottom-left
// bars, the step-mask popup, LOCK, the minimal display, the snapshot window's record and the
// dimming while snapshots play. One page serves all cases, each starting from a fresh document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';
import { progressionTokens, parseChordToken, PROG_LIST } from '../../src/logic/tables.js';

let h;
before(async () => {
    h = await openPage();
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument());
    await waitReady(h.page);
});
after(async () => { if (h) await h.close(); });

const settle = () => nextFrames(h.page);
// Applies a document and waits until the view shows it; returns the index of the next event.
async function start(over) {
    await h.fire('fullState', engineDocument(over));
    await settle();
    return (await h.events()).length;
}
const sentSince = async (from, names) => (await h.events()).slice(from)
    .filter((e) => !names || names.includes(e.name)).map((e) => [e.name, e.payload]);
const rowValue = (id) => h.page.locator(`[data-info-id="${id}"] [data-value]`).first().textContent();
const chordEvents = (label, key) => progressionTokens(label).map((t, slot) => {
    const p = parseChordToken(t, key);
    return ['setSlotChord', { slot, deg: p.deg, inv: p.inv }];
});

test('global rail rows: stepping, wrapping, stopping and what goes out', async () => {
    const last = PROG_LIST[PROG_LIST.length - 1];
    const cases = [
        // title, document, row, clicks, names compared, events, shown value
        ['KEY wraps B to C', { key: 'B' }, 'key', [1], ['setKey'], [['setKey', { note: 'C' }]], 'C'],
        ['KEY wraps C to B', { key: 'C' }, 'key', [-1], ['setKey'], [['setKey', { note: 'B' }]], 'B'],
        ['KEY steps from index 0 for an unknown name', { key: 'H' }, 'key', [1], ['setKey'], [['setKey', { note: 'C#' }]], 'C#'],
        ['PROGRESSION wraps at the start', { key: 'E' }, 'prog', [-1], ['setSlotChord'], chordEvents(last, 'E'), last],
        ['PROGRESSION wraps at the end', { key: 'E' }, 'prog', [1], ['setSlotChord'], chordEvents(PROG_LIST[0], 'E'), PROG_LIST[0]],
        ['DIV/MULT stops at 4\u00d7', { divMult: 6 }, 'div_mult', [1], null, [], '4\u00d7'],
        ['DIV/MULT stops at \u00f74', { divMult: 0 }, 'div_mult', [-1], null, [], '\u00f74'],
        ['DIV/MULT steps', { divMult: 3 }, 'div_mult', [1], null, [['setDivMult', { idx: 4 }]], '2\u00d7'],
        ['SEQ OFFSET stops at +16', { seqOffset: 16 }, 'seq_offset', [1], null, [], '+16'],
        ['SEQ OFFSET stops at -16', { seqOffset: -16 }, 'seq_offset', [-1], null, [], '-16'],
        ['SEQ OFFSET steps below 0', { seqOffset: 0 }, 'seq_offset', [-1], null, [['setSeqOffset', { offset: -1 }]], '-1'],
        ['GRID sends nothing', {}, 'grid', [1], null, [], '8th'],
        ['GRID stops at 32nd', {}, 'grid', [-1, -1, -1], null, [], '32nd'],
        ['MIDI OUT stops at AUTO', { midiOutMode: 0 }, 'midi_ch', [-1], null, [], 'AUTO'],
        ['MIDI OUT stops at OFF', { midiOutMode: 17 }, 'midi_ch', [1], null, [], 'OFF'],
        ['MIDI OUT AUTO to channel 1', { midiOutMode: 0 }, 'midi_ch', [1], null, [['setMidiOut', { mode: 1 }]], 'CH 1'],
        ['MIDI OUT channel 16 to OFF', { midiOutMode: 16 }, 'midi_ch', [1], null, [['setMidiOut', { mode: 17 }]], 'OFF'],
    ];
    for (const [title, over, row, clicks, names, want, shown] of cases) {
        const from = await start(over);
        for (const dir of clicks) {
            // A plain click event: the rows are buttons, and waiting for a still page costs frames.
            await h.page.locator(`[data-info-id="${row}"] [data-step-dir="${dir}"]`).dispatchEvent('click');
            await settle();
        }
        assert.deepEqual(await sentSince(from, names), want, title);
        assert.equal(await rowValue(row), shown, title);
    }
    assert.deepEqual(h.errors, []);
});

test('SEQ LENGTH dragged past either end gives 1 and 32, each value sent once', async () => {
    const from = await start({ seqLength: 32 });
    const box = await h.page.locator('[data-info-id="seq_len"] [data-track]').boundingBox();
    const y = box.y + box.height / 2;
    await h.page.mouse.move(box.x + box.width / 2, y);
    await h.page.mouse.down();
    await settle();
    for (const x of [box.x - 80, box.x - 120, box.x + box.width + 80, box.x + box.width + 120]) {
        await h.page.mouse.move(x, y);
        await settle();
    }
    await h.page.mouse.up();
    await settle();
    assert.deepEqual((await sentSince(from, ['setSeqLength'])).map(([, p]) => p.len), [17, 1, 32]);
    assert.equal(await rowValue('seq_len'), '32');
});

test('step-mask popup: dots against the mask, including dots left of the rotation', async () => {
    await start({});
    await h.page.click('[data-info-id="step_mask"]');
    const dots = () => h.page.$$eval('[data-mask-dots] [data-lit]', (els) => els.map((e) => e.getAttribute('data-lit')).join(''));
    const cases = [
        // pulses, length, rotate: dot j lit when the pulse pattern has a pulse at (j - rotate) mod length
        [3, 8, 0, '10100100'],
        [3, 8, 2, '00101001'],
        [1, 5, 4, '00001'],
        [2, 4, 3, '0101'],
        [0, 8, 2, '00000000'],
    ];
    for (const [pulses, length, rotate, want] of cases) {
        await start({ maskPulses: pulses, maskLength: length, maskRotate: rotate });
        assert.equal(await dots(), want, `${pulses}/${length}/${rotate}`);
    }
    const from = await start({ maskPulses: 3, maskLength: 8, maskRotate: 2 });
    const track = await h.page.locator('[data-mask-row="PULSES"] [data-track]').boundingBox();
    await h.page.mouse.click(track.x + track.width - 1, track.y + track.height / 2);
    await settle();
    assert.deepEqual(await sentSince(from), [['setStepMask', { pulses: 8, length: 8, rotate: 2 }]]);
    assert.equal(await dots(), '11111111');
    await h.page.mouse.click(20, 320); // the backdrop closes it
    await settle();
    assert.equal(await h.page.locator('[data-popup="step-mask"]').count(), 0);
    assert.equal(await h.page.getAttribute('[data-info-id="step_mask"]', 'data-active'), '1', 'the rail button stays selected');
});

test('collapsing the rail moves the gutter column and keeps the measured harmony row', async () => {
    await start({});
    const place = () => h.page.evaluate(() => ['lock', 'harmony', 'erase'].map((id) => {
        const e = document.querySelector(`[data-info-id="${id}"]`);
        return [e.style.right, e.style.top];
    }));
    const open = await place();
    assert.deepEqual(open.map(([r]) => r), ['330px', '330px', '490px']);
    const harmonyTop = parseFloat(open[1][1]);
    const rows = await h.page.locator('[data-harmony-rows]').boundingBox();
    const canvas = await h.page.locator('[data-quill-scan]').boundingBox();
    assert.ok(Math.abs(harmonyTop + 36 + 4 - (rows.y - canvas.y + rows.height / 2)) <= 1, 'HARMONY centred on the SCALE to MIDI OUT rows');
    await h.page.click('[data-collapse-tab]');
    await settle();
    assert.equal(await h.page.locator('[data-global-rail] [data-info-id="key"]').count(), 0, 'collapsed: only the tab');
    assert.deepEqual(await place(), open.map(([r, t]) => [`${parseFloat(r) - 261}px`, t]));
    await h.page.click('[data-collapse-tab]');
    await settle();
    assert.deepEqual(await place(), open);
});

test('LOCK flips the lock and flashes in the colour of the new state', async () => {
    const from = await start({ locked: 0 });
    await h.page.click('[data-info-id="lock"]');
    await settle();
    assert.equal(await h.page.getAttribute('[data-lock-flash]', 'data-lock-flash'), 'locked');
    await h.page.click('[data-info-id="lock"]');
    await settle();
    assert.equal(await h.page.getAttribute('[data-lock-flash]', 'data-lock-flash'), 'unlocked');
    assert.deepEqual(await sentSince(from), [['setLocked', { locked: 1 }], ['setLocked', { locked: 0 }]]);
});

test('minimal display disables the rail buttons but leaves ADD TRIPLETS and "?"', async (t) => {
    await start({});
    await h.page.click('[data-info-id="hide_details"]');
    await settle();
    if (await h.page.getAttribute('[data-info-id="hide_details"]', 'data-active') !== '1') {
        t.skip('the minimal display switch comes with the step pads');
        return;
    }
    try {
        const disabled = await h.page.$$eval('[data-left-rail] button', (els) => Object.fromEntries(
            els.map((e) => [e.getAttribute('data-info-id'), e.getAttribute('aria-disabled') === 'true'])));
        assert.deepEqual(disabled, {
            sqz_notes: true, step_mask: true, link_pair: true, add_triplet: false, hold_steps: true, add_ratch: true, popup_info: false,
        });
        // aria-disabled keeps playwright from clicking on its own; the click must still do nothing.
        await h.page.click('[data-info-id="sqz_notes"]', { force: true });
        await settle();
        assert.equal(await h.page.locator('[data-popup="pitch-squeeze"]').count(), 0, 'a disabled button does nothing');
        assert.equal(await h.page.locator('[data-logo-pill]').count(), 0, 'the logo pill is hidden');
    } finally {
        await h.page.click('[data-info-id="hide_details"]');
        await settle();
    }
});

test('autoplay: the override goes out before the value, and the cluster controls are dimmed', async () => {
    const from = await start({ key: 'E', snapAutoplay: 1, snapHas: [1, 0, 0, 0] });
    assert.equal(await h.page.getAttribute('[data-snap-seq-button]', 'data-label'), 'PLAY');
    await h.page.click('[data-info-id="key"] [data-step-dir="1"]');
    await settle();
    assert.deepEqual(await sentSince(from, ['setGlobalOverride', 'setKey']),
        [['setGlobalOverride', { which: 'key', on: 1 }], ['setKey', { note: 'F' }]]);
    assert.equal(await h.page.getAttribute('[data-info-id="key"]', 'data-live'), '1', 'LIVE mark');
    assert.equal(await h.page.getAttribute('[data-info-id="scale"]', 'data-live'), '0');
    const pe = (sel) => h.page.$eval(sel, (e) => getComputedStyle(e).pointerEvents);
    assert.ok(await h.page.$('[data-quill-scan].snapseq-engaged'));
    assert.equal(await pe('[data-info-id="step_mask"]'), 'none');
    assert.equal(await pe('svg[data-cluster="0"] rect[data-step="0"]'), 'none');
    assert.equal(await pe('[data-info-id="key"] [data-track]'), 'auto', 'global controls stay live');
    assert.equal(await pe('[data-info-id="sqz_notes"]'), 'auto');
    // Clearing the last snapshot undims.
    await start({ snapAutoplay: 1, snapHas: [0, 0, 0, 0] });
    assert.equal(await h.page.$('[data-quill-scan].snapseq-engaged'), null);
    assert.equal(await h.page.getAttribute('[data-snap-seq-button]', 'data-label'), 'OPEN');
    assert.deepEqual(h.errors, []);
});

test('while snapshots play the left rail\'s modifier buttons dim, active, idle or disabled alike', async () => {
    const dimmed = ['step_mask', 'link_pair', 'add_triplet', 'hold_steps', 'add_ratch'];
    const looks = () => h.page.$$eval('[data-left-rail] [data-stack-button]', (els) => Object.fromEntries(els.map((e) => {
        const cs = getComputedStyle(e);
        return [e.getAttribute('data-info-id'), { opacity: Number(cs.opacity), filter: cs.filter, pointer: cs.pointerEvents }];
    })));
    // Waits out the dimming ease: every button at its resting look, opacity and filter alike (the
    // two ease together, and a loaded machine may catch them a hair before their end).
    const settled = (want) => h.page.waitForFunction((w) => [...document.querySelectorAll('[data-left-rail] [data-stack-button]')]
        .every((e) => {
            const look = w[e.getAttribute('data-info-id')];
            const cs = getComputedStyle(e);
            return !look || (Number(cs.opacity) === look.opacity && cs.filter === look.filter);
        }), want, { timeout: 20000 });
    const engagedLook = { opacity: 0.4, filter: 'grayscale(0.62) brightness(0.92)', pointer: 'none' };
    const cases = [
        // title, document, minimal display, expected looks of the dimmed buttons and of SQWZ NOTES
        ['engaged, BOOLEANS lit', { snapAutoplay: 1, snapHas: [1, 0, 0, 0], linkedMode: 1 }, false,
            engagedLook, { opacity: 1, filter: 'none', pointer: 'auto' }],
        ['engaged in the minimal display: the dimming wins over the disabled look', { snapAutoplay: 1, snapHas: [1, 0, 0, 0] }, true,
            engagedLook, { opacity: 0.45, filter: 'saturate(0.2)', pointer: 'auto' }],
        ['not engaged: live', { snapAutoplay: 0, snapHas: [1, 0, 0, 0], linkedMode: 1 }, false,
            { opacity: 1, filter: 'none', pointer: 'auto' }, { opacity: 1, filter: 'none', pointer: 'auto' }],
    ];
    // ADD TRIPLETS lit throughout (a page-only switch the documents leave alone).
    await start({});
    await h.page.click('[data-info-id="add_triplet"]');
    await settle();
    assert.equal(await h.page.getAttribute('[data-info-id="add_triplet"]', 'data-active'), '1');
    for (const [title, doc, minimal, want, squeeze] of cases) {
        await start(doc);
        if (minimal) {
            await h.page.locator('[data-info-id="hide_details"]').dispatchEvent('click');
            await settle();
        }
        try {
            await settled({ ...Object.fromEntries(dimmed.map((id) => [id, want])), sqz_notes: squeeze });
            const seen = await looks();
            for (const id of dimmed) assert.deepEqual(seen[id], want, `${title}: ${id}`);
            assert.deepEqual(seen.sqz_notes, squeeze, `${title}: SQWZ NOTES`);
            if (title.startsWith('engaged, BOOLEANS')) await screenshot(h.page, 'rail-engaged');
        } finally {
            if (minimal) {
                await h.page.locator('[data-info-id="hide_details"]').dispatchEvent('click');
                await settle();
            }
        }
    }
    await h.page.click('[data-info-id="add_triplet"]');
    await settle();
    assert.deepEqual(h.errors, []);
});

test('camera and SNAPSHOT SEQUENCER button open and close the snapshot window; its close resets the button', async () => {
    const from = await start({ snapAutoplay: 0, snapHas: [0, 0, 0, 0] });
    const label = () => h.page.getAttribute('[data-snap-seq-button]', 'data-label');
    const armed = () => h.page.$eval('.snap-cam-wrap', (e) => e.classList.contains('snap-cam-armed'));
    const click = async (sel) => { await h.page.locator(sel).dispatchEvent('click'); await settle(); };
    assert.equal(await label(), 'OPEN');
    await h.page.clock.install();

    await click('.snap-cam-wrap');
    assert.equal(await label(), 'IDLE', 'window open, nothing stored');
    assert.equal(await armed(), true);
    await click('[data-snap-seq-button]');
    assert.equal(await label(), 'OPEN');
    await click('[data-snap-seq-button]');
    assert.equal(await label(), 'IDLE');
    await h.fire('snapshotWindowClosed', {});
    await settle();
    assert.equal(await label(), 'OPEN', 'closed by its title bar');
    assert.deepEqual((await sentSince(from)).map(([n]) => n), ['popOutSnapshot', 'closeSnapshot', 'popOutSnapshot']);
    for (const [, p] of await sentSince(from)) assert.deepEqual(p, {});

    // The armed look lasts 10 s after the last camera click.
    await h.page.clock.runFor(6000);
    await click('.snap-cam-wrap');
    await h.page.clock.runFor(9000);
    assert.equal(await armed(), true);
    await h.page.clock.runFor(1100);
    await settle();
    assert.equal(await armed(), false);

    // A send that fails changes nothing in the page's record.
    await click('[data-snap-seq-button]'); // closes the window the camera opened
    assert.equal(await label(), 'OPEN');
    await h.page.evaluate(() => {
        const b = window.__JUCE__.backend;
        b.__emit = b.emitEvent;
        b.emitEvent = () => { throw new Error('no web view'); };
    });
    await click('[data-snap-seq-button]');
    assert.equal(await label(), 'OPEN', 'popOutSnapshot did not go out');
    await h.page.evaluate(() => { const b = window.__JUCE__.backend; b.emitEvent = b.__emit; });
    assert.deepEqual(h.errors, []);
});

test('the camera glows pink at rest, orange while clicked, pulses while armed, on its timings', async () => {
    // A page of its own: the click arms the camera for 10 s and opens the snapshot window.
    const own = await openPage();
    try {
        await own.waitForEvent('requestFullState', { timeout: 60000 });
        await own.fire('fullState', engineDocument({ snapAutoplay: 0, snapHas: [0, 0, 0, 0] }));
        await waitReady(own.page);
        // Each state read in one go, before the click's 280 ms animation can move on.
        const looks = await own.page.evaluate(async () => {
            const wrap = document.querySelector('.snap-cam-wrap');
            const look = (sel) => {
                const cs = getComputedStyle(sel ? wrap.querySelector(sel) : wrap);
                return { filter: cs.filter, animation: `${cs.animationName} ${cs.animationDuration} ${cs.animationIterationCount}` };
            };
            const rest = { wrap: look() };
            wrap.click();
            await Promise.resolve();
            const clicked = { wrap: look(), blade: look('.snap-blade'), flash: look('.snap-cam-flash'), hotshoe: look('.snap-cam-hotshoe') };
            return { rest, clicked, clickedClass: wrap.className };
        });
        await own.page.waitForFunction(() => !document.querySelector('.snap-cam-wrap').classList.contains('snap-cam-clicked'), null, { timeout: 20000 });
        const armed = await own.page.$eval('.snap-cam-wrap', (e) => {
            const cs = getComputedStyle(e);
            return { animation: `${cs.animationName} ${cs.animationDuration} ${cs.animationIterationCount}` };
        });
        assert.match(looks.clickedClass, /snap-cam-clicked/);
        const cases = [
            // what, seen, colour in its glow (or null), animation
            ['at rest', looks.rest.wrap, 'rgba(255, 179, 217, 0.9)', 'none 0s 1'],
            ['clicked', looks.clicked.wrap, 'rgb(255, 157, 46)', 'none 0s 1'],
            ['blades while clicked', looks.clicked.blade, null, 'snapBladeShow 0.26s 1'],
            ['flash while clicked', looks.clicked.flash, null, 'snapCamFlashBurst 0.14s 1'],
            ['hot shoe while clicked', looks.clicked.hotshoe, null, 'snapCamHotshoePulse 0.14s 1'],
            ['armed after the click', armed, null, 'snapCamArmedPulse 1.1s infinite'],
        ];
        for (const [what, seen, colour, animation] of cases) {
            if (colour) assert.ok(seen.filter.includes(`drop-shadow(${colour}`), `${what}: ${seen.filter}`);
            assert.equal(seen.animation, animation, what);
        }
        assert.deepEqual(own.errors, []);
    } finally {
        await own.close();
    }
});

// Hover help, the two tours and their stored dismissals, Ctrl+Alt+Q, the cluster clipboard and
// the randomizer in the running page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';
import { screenshot } from './shots.mjs';
import { seededRandom } from '../../src/logic/randomize.js';

const QUICK = 'corvane.quickstart.dismissed';
const cardBox = (page) => page.$eval('[data-hover-card]', (el) => ({ id: el.getAttribute('data-hover-card'), left: parseFloat(el.style.left), top: parseFloat(el.style.top) }));
const hasCard = async (page) => !!(await page.$('[data-hover-card]'));
// React renders a state set from a timer on its scheduler's message channel, which the fake
// clock does not hold: two round trips through a channel let such a render land.
const settled = (page) => page.evaluate(() => new Promise((resolve) => {
    const c = new MessageChannel();
    let n = 0;
    c.port1.onmessage = () => (++n < 2 ? c.port2.postMessage(0) : resolve());
    c.port2.postMessage(0);
}));

// What the running (or held) animations of the element change, as sorted property names.
const animatedProperties = (page, selector) => page.$eval(selector, (el) => {
    const names = new Set();
    for (const a of el.getAnimations())
        for (const frame of a.effect.getKeyframes())
            for (const name of Object.keys(frame))
                if (!['offset', 'computedOffset', 'easing', 'composite'].includes(name)) names.add(name);
    return [...names].sort();
});
// The ? button's flash: its fill (a background shorthand, so every background longhand) and glow.
const flashesFill = (names) => names.includes('backgroundColor') && names.includes('boxShadow') && !names.includes('opacity');

async function ready(h) {
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument());
    await waitReady(h.page);
}

test('hover cards wait for the dwell, stand by the placement rule and follow the help switch', async () => {
    const h = await openPage({ clock: true });
    try {
        const { page } = h;
        await ready(h);
        await page.clock.pauseAt(Date.now() + 1000);
        const rows = [
            // id, expected left, top: LOCK and HARMONY (x 878..950) put their cards to the left, DICE (798..870) to the right;
            // LOCK and DICE at y 12..84, HARMONY centred on the rail's SCALE to MIDI OUT rows
            ['lock', 504, 20],
            ['dice', 884, 20],
            ['harmony', 504, 135],
        ];
        for (const [id, left, top] of rows) {
            await page.hover(`[data-info-id="${id}"]`);
            await page.clock.runFor(170);
            assert.equal(await hasCard(page), false, `${id}: not before 180 ms`);
            await page.clock.runFor(20);
            await page.waitForSelector(`[data-hover-card="${id}"]`);
            assert.deepEqual(await cardBox(page), { id, left, top });
            if (id === 'lock') await screenshot(page, 'hover-card');
            await page.mouse.move(400, 320); // onto the pads: no id there
            await page.waitForSelector('[data-hover-card]', { state: 'detached' });
        }
        // Help off: nothing shows.
        await page.click('[data-info-id="popup_info"]');
        await page.hover('[data-info-id="dice"]');
        await page.clock.runFor(400);
        assert.equal(await hasCard(page), false);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('hover cards hide when the pointer leaves the window, also when it leaves during the dwell', async () => {
    const h = await openPage({ clock: true });
    try {
        const { page } = h;
        await ready(h);
        await page.clock.pauseAt(Date.now() + 1000);
        const leaves = [
            // how the pointer leaves the window, as the page may learn of it
            ['moves out over the top edge', () => page.mouse.move(1000, -20, { steps: 4 })],
            ['moves out over the right edge', () => page.mouse.move(1400, 40, { steps: 4 })],
            ['the document reports the exit', () => page.evaluate(() => document.documentElement.dispatchEvent(new MouseEvent('mouseleave')))],
            ['the window loses focus', () => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
        ];
        for (const [how, leave] of leaves) {
            for (const id of ['lock', 'dice']) {
                // Shown, then gone.
                await page.hover(`[data-info-id="${id}"]`);
                await page.clock.runFor(200);
                await page.waitForSelector(`[data-hover-card="${id}"]`);
                await leave();
                await page.waitForSelector('[data-hover-card]', { state: 'detached' });
                await page.mouse.move(400, 320);
                // Left before the dwell ended: it never shows.
                await page.hover(`[data-info-id="${id}"]`);
                await page.clock.runFor(100);
                await leave();
                await page.clock.runFor(400);
                await settled(page);
                assert.equal(await hasCard(page), false, `${how}, ${id}: no card after leaving during the dwell`);
                await page.mouse.move(400, 320);
            }
        }
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the workflow tour opens by itself until dismissed; Ctrl+Alt+Q brings it back, not from a text field or AltGr', async () => {
    const h = await openPage({ storage: { [QUICK]: null }, clock: true });
    try {
        const { page } = h;
        await ready(h);
        await page.waitForSelector('[data-tour-card="workflow"]');
        assert.ok(flashesFill(await animatedProperties(page, '[data-tour-highlight]')), 'the filled highlight flashes like the ? button');
        // The overlay takes every press: the pads cannot be reached (the card may lie over some of them).
        const overlayOnTop = () => [0, 1, 2, 3].every((c) => {
            const r = document.querySelector(`svg[data-cluster="${c}"]`).getBoundingClientRect();
            const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return !!e && !e.closest('svg[data-cluster]') && !!(e.closest('[data-tour-overlay]') || e.closest('[data-tour-card]'));
        });
        for (let i = 0; i < 8; i++) {
            await page.waitForSelector(`[data-tour-card][data-tour-step="${i}"]`, { timeout: 20000 });
            assert.match(await page.textContent('[data-tour-card]'), new RegExp(`WORKFLOW \u00b7 STEP ${i + 1} / 8`));
            // Each step draws its overlay after the card: wait for it, then hold it to its word.
            await page.waitForFunction(overlayOnTop, null, { timeout: 20000 }).catch(() => {});
            assert.ok(await page.evaluate(overlayOnTop), `step ${i + 1}: overlay on top`);
            await screenshot(page, `workflow-step-${i + 1}`);
            await page.click('[data-tour-forward]');
        }
        await page.waitForSelector('[data-tour-card]', { state: 'detached' });
        assert.equal(await page.evaluate((k) => localStorage.getItem(k), QUICK), '1');

        await page.reload();
        await ready(h);
        await page.clock.runFor(1000);
        assert.equal(await page.$('[data-tour-card]'), null, 'dismissed: no start');
        await page.click('[data-workflow-pill]');
        await page.waitForSelector('[data-tour-card="workflow"][data-tour-step="0"]');
        await page.click('[data-tour-dismiss]');

        // Ctrl+Alt+Q inside a text field and with AltGr: ignored.
        await page.click('[data-presets-open]');
        await page.focus('[data-preset-name]');
        await page.keyboard.press('Control+Alt+q');
        await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'q', ctrlKey: true, altKey: true, modifierAltGraph: true, bubbles: true })));
        assert.equal(await page.evaluate((k) => localStorage.getItem(k), QUICK), '1');
        await page.click('[data-preset-collapse]');
        await page.keyboard.press('Control+Alt+q');
        assert.equal(await page.evaluate((k) => localStorage.getItem(k), QUICK), null);
        await page.reload();
        await ready(h);
        await page.clock.runFor(400);
        await page.waitForSelector('[data-tour-card="workflow"]');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the guided tour starts from the ? button, steps, and DONE stores its key', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        await ready(h);
        await page.click('[data-info-id="popup_info"]', { modifiers: ['Shift'] });
        await page.waitForSelector('[data-tour-card="guided"]');
        assert.equal(await page.isDisabled('[data-tour-back]'), true);
        // The ? button (hover help is on from the start) flashes its fill and glow; the guided frame, which must not cover the
        // control it explains, only its opacity. (Two keyframes of one name: the last wins.)
        await page.waitForSelector('[data-tour-highlight]');
        assert.deepEqual(await animatedProperties(page, '[data-tour-highlight]'), ['opacity']);
        assert.ok(flashesFill(await animatedProperties(page, '[data-info-id="popup_info"]')));
        for (let i = 0; i < 13; i++) {
            assert.match(await page.textContent('[data-tour-card]'), new RegExp(`STEP ${i + 1} / 13`));
            await screenshot(page, `guided-step-${i + 1}`);
            if (i === 1) {
                await page.click('[data-tour-back]');
                assert.equal(await page.getAttribute('[data-tour-card]', 'data-tour-step'), '0');
                await page.click('[data-tour-forward]');
            }
            await page.click('[data-tour-forward]');
        }
        await page.waitForSelector('[data-tour-card]', { state: 'detached' });
        assert.equal(await page.evaluate(() => localStorage.getItem('corvane.tour.dismissed')), '1');
        // A context-menu request starts it again; CLOSE stores nothing new.
        await page.click('[data-info-id="popup_info"]', { button: 'right' });
        await page.waitForSelector('[data-tour-card="guided"][data-tour-step="0"]');
        await page.click('[data-tour-close]');
        await page.waitForSelector('[data-tour-card]', { state: 'detached' });
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('cluster copy and paste, and the randomizer, reach the engine', async () => {
    const h = await openPage();
    try {
        const { page } = h;
        await ready(h);
        const doc = engineDocument();
        let since = (await h.events()).length;
        // The copy and paste buttons take the mode tag's place in the minimal display.
        await page.click('[data-info-id="hide_details"]');
        await page.click('[data-cluster-copy="0"]');
        await page.click('[data-cluster-paste="2"]');
        await h.waitForEvent('setSlotMode', { since });
        await nextFrames(page);
        let sent = (await h.events()).slice(since);
        const params = sent.filter((e) => e.name === 'setSlotParam' && e.payload.slot === 2);
        assert.deepEqual(params.map((e) => e.payload.value), [1, 0.5, 0, 0.3], 'cluster 0 parameters on cluster 2');
        assert.equal(sent.find((e) => e.name === 'setSlotMode' && e.payload.slot === 2).payload.mode, 'EUCLID');
        const chord = sent.filter((e) => e.name === 'setSlotChord' && e.payload.slot === 2);
        assert.deepEqual(chord.map((e) => [e.payload.deg, e.payload.inv]), [['IV', '+1']]);
        assert.equal(sent.filter((e) => e.name === 'setSlotSpeed').length, 0, 'the rate stays');
        const flash = '[data-octagon-cluster="2"] [data-octagon-box]';
        assert.equal(await page.getAttribute(flash, 'data-paste-flash'), '1');
        await page.click('[data-cluster-paste="2"]');
        assert.equal(await page.getAttribute(flash, 'data-paste-flash'), '2');

        // The roll draws from Math.random; unseeded, it keeps all four modes one time in 256
        // and then rightly sends no mode at all. A seeded sequence makes it the same every run.
        const draws = Array.from({ length: 64 }, seededRandom(7));
        await page.evaluate((d) => { let i = 0; Math.random = () => d[i++ % d.length]; }, draws);
        since = (await h.events()).length;
        await page.click('[data-info-id="dice"]');
        await h.waitForEvent('setSlotSpeed', { since });
        await nextFrames(page);
        sent = (await h.events()).slice(since);
        const count = (n) => sent.filter((e) => e.name === n).length;
        assert.deepEqual([count('setSlotParam'), count('setSlotMode'), count('setSlotSpeed')], [16, 4, 4]);
        const mode0 = sent.find((e) => e.name === 'setSlotMode' && e.payload.slot === 0).payload.mode;
        assert.equal(await page.getAttribute('[data-algo-info]', 'data-algo-info'), mode0);
        // The card flashes only when the shown mode changed (NIBBLER was shown before).
        assert.equal(await page.getAttribute('[data-algo-info]', 'data-flash'), mode0 === 'NIBBLER' ? '0' : '1');
        assert.ok(doc);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

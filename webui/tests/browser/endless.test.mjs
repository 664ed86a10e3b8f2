// The page's endless animations in the running page: every one of them steps, in each state that
// shows one. An endless animation that eases instead repaints its element, and everything beneath
// it, at the display's rate for as long as it shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';

// Every running endless animation: its name and the easing of each keyframe.
const endlessAnimations = (page) => page.evaluate(() => document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect && a.effect.getTiming().iterations === Infinity)
    .map((a) => ({ name: a.animationName, easings: [...new Set(a.effect.getKeyframes().map((k) => k.easing))] })));

async function opened({ view = 'main', storage = null, state = {} } = {}) {
    const h = await openPage({ view, storage, endless: 'running' });
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument(state));
    if (view === 'main') await waitReady(h.page);
    return h;
}

// title, how the page opens, what to do then, animations that must be among the running ones
const STATES = [
    ['the first start, with the workflow tour', { storage: { 'corvane.quickstart.dismissed': null } },
        (page) => page.waitForSelector('[data-tour-highlight]'), ['pb-spin', 'infoFlash', 'corvane-wander']],
    ['the guided tour', {},
        (page) => page.click('[data-info-id="popup_info"]', { modifiers: ['Shift'] }), ['tourGuideFlash']],
    ['linked mode with the step mask open', { state: { linkedMode: 1 } },
        (page) => page.click('[data-info-id="step_mask"]'), ['boolBadgeCont', 'boolBadgeContMeta', 'quillAlgoButtonFlash']],
    ['the ratchet mode', {},
        (page) => page.click('[data-info-id="add_ratch"]'), ['quillStepButtonFlash']],
    ['the snapshot window with empty slots', { view: 'snapshot' },
        (page) => page.waitForSelector('text=STORE HERE'), ['snapSlotPendingPulse']],
];

for (const [title, how, then, expected] of STATES) {
    test(`every endless animation steps: ${title}`, async () => {
        const h = await opened(how);
        try {
            await then(h.page);
            await h.page.waitForFunction((names) => {
                const running = new Set(document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.animationName));
                return names.every((n) => running.has(n));
            }, expected, { timeout: 20000, polling: 100 });
            const smooth = (await endlessAnimations(h.page)).filter((a) => !a.easings.every((e) => e.startsWith('steps(')));
            assert.deepEqual(smooth, []);
            assert.deepEqual(h.errors, []);
        } finally {
            await h.close();
        }
    });
}

// Where each running endless animation steps, as a phase of the comets' beat: the comets of every
// pillow but the presets tab on the beat, everything else on the offbeat. An animation's own
// start would leave each mounted at a different moment stepping at a moment of its own, and a
// software repaint for each.
const phases = (page, beat) => page.evaluate((beat) => document.getAnimations()
    .filter((a) => a.playState === 'running' && a.effect && a.effect.getTiming().iterations === Infinity)
    .map((a) => {
        const t = a.effect.getTiming();
        const target = a.effect.target;
        const phase = (((a.startTime + t.delay) % beat) + beat) % beat;
        return {
            name: a.animationName,
            where: target && target.closest('[data-offbeat]') ? 'presets tab' : 'page',
            duration: t.duration,
            phase: Math.min(phase, beat - phase) < 0.5 ? 'beat' : Math.abs(phase - beat / 2) < 0.5 ? 'offbeat' : `${phase.toFixed(1)} ms`,
        };
    }), beat);

test('the comets step on one beat, the presets tab and every other endless animation half a beat later', async () => {
    const { BEAT_MS, COMET_TURN_MS } = await import('../../src/logic/endlessClock.js');
    const h = await opened({ storage: { 'corvane.quickstart.dismissed': null } });
    try {
        await h.page.waitForSelector('[data-tour-highlight]');
        // Open and close the presets bar (behind the tour's card, so from the page itself): the
        // tab mounts again, later than the other pillows.
        await h.page.$eval('[data-presets-open]', (b) => b.click());
        await h.page.waitForSelector('[data-preset-collapse]');
        await h.page.$eval('[data-preset-collapse]', (b) => b.click());
        await h.page.waitForSelector('[data-presets-open]');
        // Every one of them started (a pending one has no start time yet), and the frame after
        // that has dispatched their start events.
        await h.page.waitForFunction(() => {
            const running = document.getAnimations().filter((a) => a.playState === 'running');
            const names = new Set(running.map((a) => a.animationName));
            return ['pb-spin', 'infoFlash', 'corvane-wander'].every((n) => names.has(n)) && running.every((a) => !a.pending);
        }, null, { timeout: 20000, polling: 100 });
        await h.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const all = await phases(h.page, BEAT_MS);
        const comets = all.filter((a) => a.name === 'pb-spin');
        assert.ok(comets.some((a) => a.where === 'presets tab') && comets.some((a) => a.where === 'page'));
        assert.deepEqual([...new Set(comets.map((a) => a.duration))], [COMET_TURN_MS]);
        const wrong = all.filter((a) => a.phase !== (a.name === 'pb-spin' && a.where === 'page' ? 'beat' : 'offbeat'));
        assert.deepEqual(wrong, []);
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

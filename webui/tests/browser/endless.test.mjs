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

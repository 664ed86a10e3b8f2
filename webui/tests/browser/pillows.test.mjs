// The pillow buttons' comets in the running page: the logo pill's and the four gutter buttons'
// glow, rim and pearl each turn a square painted once, which must keep turning and must cover
// its layer at every angle (a square narrower than the layer's diagonal leaves bare corners).
// The logo pill keeps drifting and the info button keeps pulsing, in steps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';

const PILLOWS = {
    logo: '[data-logo-pill]',
    eraser: '.corvane-pillow[data-info-id="erase"]',
    dice: '.corvane-pillow[data-info-id="dice"]',
    lock: '.corvane-pillow[data-info-id="lock"]',
    harmony: '.corvane-pillow[data-info-id="harmony"]',
};
const LAYERS = ['glow', 'rim', 'pearl'];

// The main view with a state, its endless animations running.
async function openMoving() {
    const h = await openPage({ endless: 'running' });
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument());
    await waitReady(h.page);
    return h;
}

// For every pillow layer: the comet's computed transform, its running animation and its size
// against the layer's diagonal.
function comets(page) {
    return page.evaluate(({ pillows, layers }) => {
        const out = {};
        for (const [name, selector] of Object.entries(pillows)) {
            const pill = document.querySelector(selector);
            for (const layer of layers) {
                const el = pill && pill.querySelector(`:scope > .${layer}`);
                if (!el) { out[`${name} ${layer}`] = null; continue; }
                const comet = getComputedStyle(el, '::before');
                const box = el.getBoundingClientRect();
                const spins = el.getAnimations({ subtree: true })
                    .filter((a) => a.animationName === 'pb-spin' && a.effect && a.effect.pseudoElement === '::before');
                out[`${name} ${layer}`] = {
                    transform: comet.transform,
                    running: spins.length > 0 && spins.every((a) => a.playState === 'running'),
                    side: Math.min(parseFloat(comet.width), parseFloat(comet.height)),
                    diagonal: Math.hypot(el.offsetWidth, el.offsetHeight),
                    shown: box.width > 0 && box.height > 0,
                };
            }
        }
        return out;
    }, { pillows: PILLOWS, layers: LAYERS });
}

test('the logo pill and the gutter buttons turn their comets over squares that cover their layers', async () => {
    const h = await openMoving();
    try {
        const first = await comets(h.page);
        for (const [layer, c] of Object.entries(first)) {
            assert.ok(c, `${layer} is missing`);
            assert.ok(c.shown, `${layer} has no size`);
            assert.ok(c.running, `${layer} has no running spin`);
            assert.ok(c.side >= c.diagonal - 0.5, `${layer}: comet ${c.side} px across, layer diagonal ${c.diagonal} px`);
        }

        // Every comet's transform moves on from where it was first seen.
        const before = Object.fromEntries(Object.entries(first).map(([k, c]) => [k, c.transform]));
        await h.page.waitForFunction(({ pillows, layers, before }) => {
            for (const [name, selector] of Object.entries(pillows))
                for (const layer of layers) {
                    const el = document.querySelector(selector).querySelector(`:scope > .${layer}`);
                    if (getComputedStyle(el, '::before').transform === before[`${name} ${layer}`]) return false;
                }
            return true;
        }, { pillows: PILLOWS, layers: LAYERS, before }, { timeout: 20000, polling: 100 });

        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('the logo pill keeps drifting and the info button keeps pulsing', async () => {
    const h = await openMoving();
    try {
        // What each endless motion changes, sampled until each has shown three looks: a motion
        // that stalls, or only flips between two values, does not get there.
        const looks = () => {
            const info = getComputedStyle(document.querySelector('[data-info-id="popup_info"]'));
            return {
                'logo drift': getComputedStyle(document.querySelector('[data-logo-pill]').parentElement).transform,
                'info pulse': `${info.backgroundColor} ${info.boxShadow} ${info.opacity}`,
            };
        };
        const seen = await h.page.waitForFunction((source) => {
            const read = (0, eval)(`(${source})`);
            const seen = (window.__looksSeen = window.__looksSeen || {});
            for (const [name, value] of Object.entries(read())) (seen[name] = seen[name] || new Set()).add(value);
            return Object.values(seen).every((values) => values.size >= 3);
        }, looks.toString(), { timeout: 30000, polling: 100 }).catch(() => null);
        const report = await h.page.evaluate(() => Object.fromEntries(
            Object.entries(window.__looksSeen || {}).map(([name, values]) => [name, [...values]])));
        assert.ok(seen, `a motion stalled: ${JSON.stringify(report)}`);

        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
    hoverCardPlacement, tourCardPlacement, categoryFor, colorForCategory, fragments, infoFor, INFO_TEXTS, TOUR_STEPS,
    QUICKSTART_STEPS, workflowLabel, workflowLabelSize, quickstartShouldStart,
} from '../src/logic/guidance.js';

test('hover cards keep off the rail and inside the canvas', () => {
    const rows = [
        // id, x, y, left, top
        ['scale', 1010, 100, 627, 70],
        ['lock', 1180, 300, 734, 270],
        ['harmony', 400, 610, 20, 380],
        ['snap_shot', 1200, 10, 734, 20],
        ['dice', 1000, 300, 554, 270],
        ['step_mask', 100, 300, 114, 270],
        ['step_mask', 900, 300, 526, 270],
        ['key', 200, 300, 20, 270],
    ];
    for (const [id, x, y, left, top] of rows) assert.deepEqual(hoverCardPlacement(id, x, y), { left, top }, `${id} ${x},${y}`);
});

test('tour cards stand beside their anchor, on the left for the rail, 404 at most', () => {
    const box = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });
    assert.deepEqual(tourCardPlacement('lock', box(100, 600, 72, 30)), { left: 190, top: 404 });
    assert.deepEqual(tourCardPlacement('scale', box(1010, 100, 250, 30)), { left: 565, top: 88 });
    assert.deepEqual(tourCardPlacement('harmony', box(900, 5, 72, 30)), { left: 462, top: 16 });
    assert.deepEqual(tourCardPlacement('mode_tag', null), { left: 460, top: 220 });
    assert.equal(workflowLabel('algo_mods'), 'ALGO MODS');
    assert.equal(workflowLabelSize(box(0, 0, 72, 20)), 9);
    assert.equal(workflowLabelSize(box(0, 0, 72, 40)), 14);
});

test('categories, texts and fragments', () => {
    assert.equal(categoryFor('scale'), 'pitch');
    assert.equal(categoryFor('erase'), 'rhythm');
    assert.equal(categoryFor('lock'), null);
    assert.equal(colorForCategory('pitch'), '#ffafcc');
    assert.equal(infoFor('constructor'), null);
    assert.equal(Object.keys(INFO_TEXTS).length, 25);
    assert.equal(TOUR_STEPS.length, 13);
    assert.equal(QUICKSTART_STEPS.length, 8);
    const f = fragments('Ops: XOR / AND / OR / SUB.', { XOR: 'g', AND: 'g', OR: 'g', SUB: 'g' });
    assert.deepEqual(f.filter((x) => x.strong).map((x) => x.text), ['XOR', 'AND', 'OR', 'SUB']);
    assert.equal(f.map((x) => x.text).join(''), 'Ops: XOR / AND / OR / SUB.');
});

test('the workflow tour starts unless dismissed; a throwing storage means no start', () => {
    const store = (v) => () => ({ getItem: () => v });
    assert.equal(quickstartShouldStart(store(null)), true);
    assert.equal(quickstartShouldStart(store('1')), false);
    assert.equal(quickstartShouldStart(store('0')), true);
    assert.equal(quickstartShouldStart(() => null), true);
    assert.equal(quickstartShouldStart(() => { throw new Error('denied'); }), false);
});

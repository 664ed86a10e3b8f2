import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readPreviewSlots, readCell, captureCells, displayedCells, rollRowOfCell, cellOfRollRow, rollEdit, sweepPhase,
  sweepRow, noteSwell, transportEdge, autoplayTarget, swapSlots, droppedSlot, snapRunState, barMs,
} from '../src/logic/snapshotModel.js';
import { parseUiBlob } from '../src/logic/stateModel.js';

test('roll rows: cell i on row (i + o - 8) mod 16, and clicks map back', () => {
  const cases = [
    // offset, cell, row
    [8, 0, 0], [8, 15, 15],
    [0, 0, 8], [0, 8, 0], [0, 7, 15],   // OFFSET 0 shows cluster 1 below cluster 0
    [16, 0, 8], [16, 15, 7],
    [9, 15, 0], [3, 2, 13],
  ];
  for (const [o, i, row] of cases) {
    assert.equal(rollRowOfCell(i, o), row, `cell ${i} at offset ${o}`);
    assert.equal(cellOfRollRow(row, o), i, `row ${row} at offset ${o}`);
  }
  for (let o = 0; o <= 16; o++) {
    const rows = new Set(Array.from({ length: 16 }, (_, i) => rollRowOfCell(i, o)));
    assert.equal(rows.size, 16, `every row used once at offset ${o}`);
  }
});

test('preview text is bounded as it is read', () => {
  const big = Array.from({ length: 40 }, (_, i) => ({ on: true, pitch: i, length: i }));
  const slots = readPreviewSlots([big, 'nope', [null, 5, { on: 'yes', pitch: -3, length: 0 }, { on: true, pitch: 'x', length: 99 }], { 0: 1 }, [1]]);
  assert.equal(slots.length, 4);
  assert.equal(slots[0].length, 32, 'at most 32 cells');
  assert.deepEqual(slots[0][31], { on: true, pitch: 12, length: 4 });
  assert.equal(slots[1], null, 'a slot that is not an array has no preview');
  assert.deepEqual(slots[2], [
    { on: false, pitch: 0, length: 1 },
    { on: false, pitch: 0, length: 1 },
    { on: false, pitch: 0, length: 1 },
    { on: true, pitch: 0, length: 4 },
  ]);
  assert.equal(slots[3], null);
  assert.deepEqual(readCell({ on: 1, pitch: 6.9, length: 2.5 }), { on: true, pitch: 6, length: 2 });
  assert.equal(parseUiBlob(JSON.stringify({ v: 1, slots: [big] }))[0].length, 32, 'the state apply reads through the same bounds');
});

test('capture and displayed cells', () => {
  const live = Array.from({ length: 32 }, (_, i) => ({ on: i % 3 === 0 ? 1 : 0, raw: i / 31 }));
  const cap = captureCells(live, null);
  assert.equal(cap.length, 32);
  assert.deepEqual(cap[3], { on: true, pitch: 1, length: 1 });
  assert.deepEqual(cap[31], { on: false, pitch: 12, length: 1 });
  const patterns = [[1, 0, 0, 0, 0, 0, 0, 1], [0, 1, 0, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0, 0, 0], [1, 1, 1, 1, 1, 1, 1, 1]];
  const fromGates = captureCells(null, patterns);
  assert.deepEqual(fromGates[7], { on: true, pitch: 2, length: 1 });   // (0 + 14) mod 12
  assert.deepEqual(fromGates[9], { on: true, pitch: 5, length: 1 });   // (3 + 2) mod 12
  assert.deepEqual(fromGates[31], { on: true, pitch: 11, length: 1 }); // (9 + 14) mod 12
  const stored = [{ on: false, pitch: 0, length: 1 }, { on: true, pitch: 3, length: 2 }];
  assert.deepEqual(displayedCells(stored, live, patterns), stored);
  const blank = Array.from({ length: 32 }, () => ({ on: false, pitch: 0, length: 1 }));
  assert.deepEqual(displayedCells(blank, live, patterns), cap.slice(0, 16), 'a preview without notes shows the live pattern');
  assert.deepEqual(displayedCells(null, null, patterns), fromGates.slice(0, 16));
  assert.equal(displayedCells(null, null, null), null);
});

test('roll edits: next preview and the step settings in order', () => {
  const base = Array.from({ length: 16 }, () => ({ on: false, pitch: 0, length: 1 }));
  const on = rollEdit(base, 9, { on: true, pitch: 12, length: 4 });
  assert.deepEqual(on.next[9], { on: true, pitch: 12, length: 4 });
  assert.deepEqual(on.sends, [['setRest', 1, 1, 0], ['setDetPitch', 1, 1, 12.5 / 13], ['setDetGate', 1, 1, 1]]);
  const off = rollEdit(on.next, 9, { on: false });
  assert.deepEqual(off.sends, [['setRest', 1, 1, 1], ['setDetPitch', 1, 1, -1], ['setDetGate', 1, 1, -1]]);
  assert.equal(base[9].on, false, 'the base is not changed');
  assert.deepEqual(rollEdit(base, 0, { on: true, pitch: 0, length: 1 }).sends[2], ['setDetGate', 0, 0, 0.25]);
  assert.equal(rollEdit(null, 0, { on: true }), null, 'no base');
  assert.equal(rollEdit(base, 16, { on: true }), null);
});

test('sweep timing, swell and the transport edge', () => {
  assert.equal(barMs(120), 2000);
  assert.equal(barMs(0), 12000, 'tempo below 20 counts as 20');
  assert.equal(sweepPhase(1500, 0, 120), 0.75);
  assert.equal(sweepPhase(2500, 0, 120), 0.25);
  assert.equal(sweepRow(0.999), 15);
  assert.equal(sweepRow(0), 0);
  assert.ok(Math.abs(noteSwell(0, 0.5 / 16) - 1.22) < 1e-9);
  assert.equal(noteSwell(0, 0.5), 1);
  assert.ok(noteSwell(15, 0.001) > 1, 'wraps past the top of the bar');
  const cases = [
    // seen before, was playing, playing -> restart, recall
    [false, false, true, true, false],   // the first transport of a window opened while the host plays
    [false, false, false, false, false],
    [true, false, true, true, true],     // host start
    [true, true, true, false, false],
    [true, true, false, false, false],
  ];
  for (const [seen, was, now, restart, recall] of cases)
    assert.deepEqual(transportEdge(seen, was, now), { restartSweep: restart, recall }, `${seen} ${was} ${now}`);
});

test('slots: autoplay target, swap and dropped text', () => {
  const p = [{ on: true }];
  assert.equal(autoplayTarget([null, p, null, p], 3), 3);
  assert.equal(autoplayTarget([null, p, null, p], 0), 1);
  assert.equal(autoplayTarget([null, null, null, null], 0), -1);
  const st = { snapSlots: ['a', 'b', null, 'd'], snapRepeats: [1, 2, 3, 4], snapOffset: [5, 6, 7, 8], snapActive: 0 };
  assert.deepEqual(swapSlots(st, 0, 2), { snapSlots: [null, 'b', 'a', 'd'], snapRepeats: [3, 2, 1, 4], snapOffset: [7, 6, 5, 8], snapActive: 2 });
  assert.equal(swapSlots(st, 3, 0).snapActive, 3);
  assert.equal(swapSlots(st, 1, 2).snapActive, 0);
  assert.deepEqual(['2', '0', '4', '-1', 'x', '', '1.0', ' 1'].map(droppedSlot), [2, 0, -1, -1, -1, -1, -1, -1]);
});

test('run state of the snapshot sequencer', () => {
  const S = [null, [], null, null];
  const N = [null, null, null, null];
  const cases = [
    // slots, autoplay, open -> label, accent, flash, engaged
    [S, true, false, 'PLAY', '#3aff8a', true, true],
    [S, true, true, 'PLAY', '#3aff8a', true, true],
    [S, false, false, 'IDLE', '#c89aff', true, false],
    [N, false, true, 'IDLE', '#c89aff', true, false],
    [N, true, true, 'OPEN', '#3aff8a', true, false],
    [N, true, false, 'OPEN', '#3aff8a', false, false],
    [N, false, false, 'OPEN', '#3aff8a', false, false],
  ];
  for (const [slots, auto, open, label, accent, flash, engaged] of cases) {
    const r = snapRunState(slots, auto, open);
    assert.deepEqual([r.snapLabel, r.snapAccent, r.snapFlash, r.snapEngaged], [label, accent, flash, engaged], `${slots === S} ${auto} ${open}`);
  }
});

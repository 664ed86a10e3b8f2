// The playhead store: events to snapshots, change-only notification, drawing held back while the
// page is hidden, and the per-cluster view.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
    createPlayheadStore, playheadFromDetail, clusterPlayState, atCycleStart, IDLE_PLAYHEAD,
} from '../src/logic/playheadStore.js';
import { fakeVisibility } from './fakeVisibility.mjs';

const fire = (target, detail) => target.dispatchEvent(Object.assign(new Event('quillPlayhead'), { detail }));

test('connect feeds the store from "quillPlayhead", notifies only on a change and goes idle on disconnect', () => {
    const store = createPlayheadStore();
    const target = new EventTarget();
    let calls = 0;
    store.subscribe(() => calls++);
    const disconnect = store.connect(target);

    fire(target, { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 1 });
    const first = store.getSnapshot();
    assert.deepEqual(first, { activeCluster: 2, activeStep: 5, partnerCluster: 3, partnerStep: 1 });
    // The engine's periodic repeat of the same place: same snapshot, no render asked for.
    fire(target, { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 1 });
    assert.equal(store.getSnapshot(), first);
    assert.equal(calls, 1);
    fire(target, { cluster: 2, step: 5, partnerCluster: 3, partnerStep: 2 });
    assert.equal(calls, 2);

    disconnect();
    assert.deepEqual(store.getSnapshot(), IDLE_PLAYHEAD);
    fire(target, { cluster: 0, step: 0 });
    assert.deepEqual(store.getSnapshot(), IDLE_PLAYHEAD, 'no longer listening');
});

test('a hidden page takes every playhead and draws none; shown again it draws the latest once', () => {
    const page = fakeVisibility();
    const store = createPlayheadStore(page);
    const target = new EventTarget();
    store.connect(target);
    const seen = [];
    const drawn = [];
    store.subscribe(() => seen.push(store.getSnapshot().activeStep));
    store.subscribeToDraw(() => drawn.push(store.getSnapshot().activeStep));

    fire(target, { cluster: 0, step: 1 });
    assert.deepEqual(drawn, [1], 'a seen page draws each change');
    page.hide();
    for (const step of [2, 3, 4]) fire(target, { cluster: 0, step });
    assert.deepEqual(seen, [1, 2, 3, 4], 'what the page does with the playhead hears every change');
    assert.deepEqual(drawn, [1]);
    assert.equal(store.getSnapshot().activeStep, 4);
    page.show();
    assert.deepEqual(drawn, [1, 4]);
    page.hide();
    page.show();
    assert.deepEqual(drawn, [1, 4], 'nothing changed while hidden: nothing to draw');
    fire(target, { cluster: 0, step: 5 });
    assert.deepEqual(drawn, [1, 4, 5]);
});

test('an event detail without partner fields reads as no partner', () => {
    for (const detail of [{ cluster: 1, step: 3 }, { cluster: 1, step: 3, partnerCluster: null, partnerStep: '2' }]) {
        assert.deepEqual(playheadFromDetail(detail), { activeCluster: 1, activeStep: 3, partnerCluster: -1, partnerStep: -1 });
    }
    assert.deepEqual(playheadFromDetail(null), IDLE_PLAYHEAD);
});

test('a place outside the clusters or steps reads as none; a partner only beside a playing step', () => {
    const none = { activeCluster: -1, activeStep: -1, partnerCluster: -1, partnerStep: -1 };
    const cases = [
        // detail, expected
        [{ cluster: 9, step: 3 }, none],
        [{ cluster: 4, step: 0 }, none],
        [{ cluster: 1, step: 8 }, none],
        [{ cluster: -2, step: 1 }, none],
        [{ cluster: 1.5, step: 2 }, none],
        [{ cluster: '1', step: 2 }, none],
        [{ cluster: NaN, step: 2 }, none],
        [{ cluster: 1, step: Infinity }, none],
        [{ cluster: 1, step: null }, none],
        [{ cluster: 3, step: 7, partnerCluster: 2, partnerStep: 7 }, { activeCluster: 3, activeStep: 7, partnerCluster: 2, partnerStep: 7 }],
        [{ cluster: 0, step: 4, partnerCluster: 5, partnerStep: 4 }, { ...none, activeCluster: 0, activeStep: 4 }],
        [{ cluster: 0, step: 4, partnerCluster: 1, partnerStep: 12 }, { ...none, activeCluster: 0, activeStep: 4 }],
        [{ cluster: 12, step: 4, partnerCluster: 1, partnerStep: 4 }, none],
    ];
    for (const [detail, expected] of cases) assert.deepEqual(playheadFromDetail(detail), expected, JSON.stringify(detail));
});

test('a removed subscriber is not called', () => {
    const store = createPlayheadStore();
    let calls = 0;
    const off = store.subscribe(() => calls++);
    off();
    store.set({ activeCluster: 0, activeStep: 0, partnerCluster: -1, partnerStep: -1 });
    assert.equal(calls, 0);
    assert.ok(atCycleStart(store.getSnapshot()));
});

test('clusterPlayState: lit step and pair flash per cluster', () => {
    const p = (activeCluster, activeStep, partnerCluster = -1, partnerStep = -1) => ({ activeCluster, activeStep, partnerCluster, partnerStep });
    const cases = [
        // playhead, cluster, linked, expected
        [p(0, 3), 0, false, { active: 3, pairPlaying: false, pairKey: '' }],
        [p(0, 3), 1, false, { active: null, pairPlaying: false, pairKey: '' }],
        [p(0, 3, 1, 6), 1, false, { active: null, pairPlaying: false, pairKey: '' }],
        // Linked: the partner cluster lights its own step, both of the pair flash with one key.
        [p(0, 3, 1, 6), 1, true, { active: 6, pairPlaying: true, pairKey: '0-3' }],
        [p(0, 3, 1, 6), 0, true, { active: 3, pairPlaying: true, pairKey: '0-3' }],
        [p(0, 3, 1, 6), 2, true, { active: null, pairPlaying: false, pairKey: '' }],
        [p(3, 7), 2, true, { active: null, pairPlaying: true, pairKey: '3-7' }],
        [IDLE_PLAYHEAD, 0, true, { active: null, pairPlaying: false, pairKey: '' }],
    ];
    for (const [ph, c, linked, want] of cases) assert.deepEqual(clusterPlayState(ph, c, linked), want, JSON.stringify([ph, c, linked]));
});

// The main view's harmony, clipboard, randomize and tour handlers, as one hook that VariantD
// calls with its state groups. React is read when the hook runs, like every page script.
import {
  chordSeqSlotAt, chordSeqKey, filledChordSlots, isFilledChord, keyFromWheelChord,
} from "../logic/harmony.js";
import { copyClusterRecord, pasteClusterPatch } from "../logic/clusterClipboard.js";
import { rollClusters } from "../logic/randomize.js";

export function useHarmonyState({ m, ms, ui, us }) {
  const { useEffect, useRef, useCallback } = React;

  // Host transport: playing drives the chord sequencer; the last positive tempo times it.
  const tempo = useRef(window.QuillTransport && window.QuillTransport.bpm > 0 ? window.QuillTransport.bpm : 120);
  useEffect(() => {
    const onTransport = (e) => {
      const d = e.detail || {};
      if (typeof d.playing === "boolean") us.setChordSeqHostPlaying(d.playing);
      if (typeof d.bpm === "number" && d.bpm > 0) tempo.current = d.bpm;
    };
    window.addEventListener("quillTransport", onTransport);
    return () => window.removeEventListener("quillTransport", onTransport);
  }, [us]);

  // Chord sequencer: restarts when the host starts and when the slots' contents or durations
  // change; a state document with the same contents (every snapshot autoplay step sends one)
  // leaves it running. A frame without a slot change sets no state, so nothing renders.
  const seqKey = chordSeqKey(m.chordSlots, ui.chordDurIdx);
  const activeRef = useRef(ui.chordSeqActive);
  activeRef.current = ui.chordSeqActive;
  useEffect(() => {
    const setActive = (i) => {
      if (activeRef.current === i) return;
      activeRef.current = i;
      us.setChordSeqActive(i);
    };
    if (!ui.chordSeqHostPlaying) { setActive(-1); return undefined; }
    const [slots, durs] = JSON.parse(seqKey);
    const filled = filledChordSlots(slots, durs);
    if (!filled.length) { setActive(-1); return undefined; }
    const start = performance.now();
    let frame = 0;
    const tick = () => {
      setActive(chordSeqSlotAt(filled, performance.now() - start, tempo.current));
      frame = requestAnimationFrame(tick);
    };
    tick();
    return () => cancelAnimationFrame(frame);
  }, [ui.chordSeqHostPlaying, seqKey, us]);

  // The playing chord relabels the page's pitches; stopping keeps the last one.
  useEffect(() => {
    const i = ui.chordSeqActive;
    if (i >= 0 && isFilledChord(m.chordSlots[i])) us.setCofSelChord(m.chordSlots[i]);
  }, [ui.chordSeqActive, m.chordSlots, us]);

  // Key from the wheel. Not at mount: the engine's key arrives with the first state document.
  const firstKey = useRef(true);
  useEffect(() => {
    if (firstKey.current) { firstKey.current = false; return; }
    ms.setMusicKey(keyFromWheelChord(ui.cofKey));
  }, [ui.cofKey, ms]);

  // An inversion goes back to ROOT whenever its slot gets a different token in any way but the
  // ones that set token and inversion together (inversion buttons, chord-slot and cluster paste).
  const withInversion = useRef([undefined, undefined, undefined, undefined]);
  const prevSlots = useRef(m.chordSlots);
  useEffect(() => {
    const before = prevSlots.current;
    prevSlots.current = m.chordSlots;
    const reset = [];
    for (let i = 0; i < 4; i++) {
      const t = m.chordSlots[i];
      if (t === before[i]) continue;
      if (withInversion.current[i] !== undefined && withInversion.current[i] === t) continue;
      reset.push(i);
    }
    withInversion.current = [undefined, undefined, undefined, undefined];
    if (reset.length) us.setSlotInversions((cur) => (reset.some((i) => cur[i] !== 0) ? cur.map((v, i) => (reset.includes(i) ? 0 : v)) : cur));
  }, [m.chordSlots, us]);

  /** Puts a token (or null) into slot i; with inv given, sets that inversion with it. */
  const setChordSlot = useCallback((i, token, inv) => {
    if (inv !== undefined) {
      withInversion.current[i] = token;
      us.setSlotInversions((cur) => cur.map((v, j) => (j === i ? inv : v)));
    }
    ms.setChordSlots((cur) => cur.map((t, j) => (j === i ? token : t)));
  }, [ms, us]);

  const openHarmony = useCallback(() => us.setCofOpen(true), [us]);
  const closeHarmony = useCallback(() => {
    us.setCofOpen(false);
    us.setCofSelChord(null);
    us.setHarmonyOctShift(0);
  }, [us]);

  const triggerPasteFlash = useCallback((kind, index) => {
    us.setPasteFlash((cur) => ({ kind, index, key: cur.key + 1 }));
  }, [us]);

  const latest = useRef(null);
  latest.current = { m, ui };
  const copyCluster = useCallback((c) => {
    const { m: mm, ui: uu } = latest.current;
    us.setClusterClipboard(copyClusterRecord(mm, uu, c));
  }, [us]);
  const pasteCluster = useCallback((i) => {
    const { m: mm, ui: uu } = latest.current;
    const clip = uu.clusterClipboard;
    if (!clip) return;
    const { mirror, page } = pasteClusterPatch(mm, uu, clip, i);
    if (mirror.chordSlots) withInversion.current[i] = clip.chord;
    for (const [k, v] of Object.entries(mirror)) ms["set" + k[0].toUpperCase() + k.slice(1)](v);
    for (const [k, v] of Object.entries(page)) us["set" + k[0].toUpperCase() + k.slice(1)](v);
    triggerPasteFlash("cluster", i);
  }, [ms, us, triggerPasteFlash]);

  // The random source can be given (tests); a click handler's event argument is not one.
  const randomizeAll = useCallback((random) => {
    const { ui: uu } = latest.current;
    const roll = rollClusters(typeof random === "function" ? random : Math.random, uu.tripletsActive, uu.tripletBits);
    ms.setClusterModeIdx(roll.modes);
    ms.setSpeeds(roll.speeds);
    ms.setParamsRaw(roll.params);
    const clear = (cur) => (cur.some((row) => row.some((v) => v)) ? cur.map((row) => row.map(() => 0)) : cur);
    ms.setManualOverrides(clear);
    ms.setRestSteps(clear);
    if (roll.tripletBits !== uu.tripletBits) us.setTripletBits(roll.tripletBits);
    us.setLastChosenModeIdx(roll.modes[0]);
    us.setDiceFlashKey((k) => k + 1);
  }, [ms, us]);

  const startTour = useCallback((step = 0) => {
    us.setTourStep(step);
    us.setTourActive(true);
  }, [us]);
  const startQuickstart = useCallback((step = 0) => {
    us.setQuickstartStep(step);
    us.setQuickstartActive(true);
  }, [us]);

  return {
    setChordSlot, openHarmony, closeHarmony, triggerPasteFlash, copyCluster, pasteCluster, randomizeAll,
    startTour, startQuickstart,
  };
}

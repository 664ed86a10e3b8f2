// The GLOBAL CONTROLS rail, the bottom-left block and the step-mask and pitch-squeeze popups.
// Every control here only writes page state; the page's push effects send it.
import * as T from "../logic/tables.js";
import {
  sliderIndex, listIndex, stepWrapped, stepStopped, seqLengthAt, noteLengthAt, seqOffsetLabel,
  midiOutLabel, progDisplay, harmonyRowPlacement,
} from "../logic/railControls.js";
import { euclidMask, playedMask } from "../logic/notes.js";
import { RANGES, clamp, shownIn, shownInRange } from "../logic/ranges.js";
import { shownMidiOut } from "../logic/stateModel.js";
import { useTrackPointer, startWindowDrag, useRangeTrack } from "./pointerDrag.js";
import { SnapSeqButton } from "./SnapshotCapture.jsx";
import { AlgoInfoCard } from "./GuidanceLayer.jsx";

const RAIL_EASE = "260ms cubic-bezier(0.34, 1.56, 0.64, 1)";
// A text cut to its box: any name a setting holds fits its row.
const ELLIPSIS = { minWidth: 0, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" };
const SAGE = "#8fb3a3";
const PINK = "#ffafcc";
const AMBER = "#e89318";
const LABEL = "#e8e3d8";

function ArrowButton({ dir, onClick, colour }) {
  return (
    <button
      type="button"
      data-step-dir={dir}
      onClick={onClick}
      onPointerDown={(e) => e.stopPropagation()}
      style={{
        position: "absolute", top: 2, [dir < 0 ? "left" : "right"]: 1, width: 16, height: 16, padding: 0,
        border: "none", background: "transparent", color: colour, fontSize: 10, lineHeight: "16px", cursor: "pointer", zIndex: 1,
      }}
    >{dir < 0 ? "\u25c0" : "\u25b6"}</button>
  );
}

const labelStyle = (colour) => ({
  width: 92, flex: "none", fontSize: 10, fontWeight: 700, letterSpacing: "0.18em", whiteSpace: "nowrap",
  color: colour || LABEL, textShadow: colour ? `0 0 6px ${colour}` : "none",
});
const Spacer = () => <span style={{ width: 18, height: 18, flex: "none" }} />;

export function StepperRow({ label, value, onPrev, onNext, aligned, trackColor = AMBER, labelColor, index, count, onIndex, buttons = true, markColor, trackBorder }) {
  const slider = typeof index === "number" && typeof count === "number" && typeof onIndex === "function";
  const drag = useTrackPointer((t) => {
    const i = sliderIndex(t, count);
    if (i !== index) onIndex(i);
  });
  const marks = slider ? count : 8;
  return (
    <div style={{ display: "flex", alignItems: "center", gap: 8, height: 22 }}>
      <span style={labelStyle(labelColor)}>{label}</span>
      {aligned ? <Spacer /> : null}
      <div
        data-track=""
        {...(slider ? drag : {})}
        style={{
          position: "relative", flex: 1, minWidth: 0, height: 22, border: `1px solid ${trackBorder || trackColor}`,
          background: "rgba(0,0,0,0.4)", touchAction: "none", cursor: slider ? "pointer" : "default",
        }}
      >
        {Array.from({ length: marks }, (_, i) => (
          <span key={i} style={{
            position: "absolute", top: 3, bottom: 3, width: 1, left: `${(marks > 1 ? i / (marks - 1) : 0) * 100}%`,
            background: slider && i === index ? (markColor || trackColor) : "rgba(255,255,255,0.12)", pointerEvents: "none",
          }} />
        ))}
        {slider ? (
          <span style={{
            position: "absolute", top: -2, bottom: -2, width: 6, marginLeft: -3, pointerEvents: "none",
            left: `${(count > 1 ? index / (count - 1) : 0) * 100}%`, border: "1px solid #000",
            background: `linear-gradient(#ffd28a, ${trackColor}, #7d4906)`, boxShadow: `0 0 6px ${trackColor}`,
          }} />
        ) : null}
        {buttons ? <ArrowButton dir={-1} onClick={onPrev} colour={trackColor} /> : null}
        {buttons ? <ArrowButton dir={1} onClick={onNext} colour={trackColor} /> : null}
        <span data-value="" style={{
          position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center",
          color: "#fff", fontSize: String(value).length > 10 ? 9 : 11, fontWeight: 700, pointerEvents: "none", whiteSpace: "nowrap",
          textShadow: "0 0 3px #000", padding: "0 16px", overflow: "hidden",
        }}><span style={ELLIPSIS}>{value}</span></span>
      </div>
      {aligned ? <Spacer /> : null}
    </div>
  );
}

const SUN = [255, 211, 64];
const MOON = [180, 110, 255];
const Sun = () => (
  <svg width={18} height={18} viewBox="0 0 18 18" style={{ flex: "none" }} fill="none" stroke="#ffd340" strokeWidth={1.4}>
    <circle cx={9} cy={9} r={3.5} />
    {[0, 45, 90, 135, 180, 225, 270, 315].map((a) => <line key={a} x1={9} y1={1.5} x2={9} y2={3.5} transform={`rotate(${a} 9 9)`} />)}
  </svg>
);
const Moon = () => (
  <svg width={18} height={18} viewBox="0 0 18 18" style={{ flex: "none" }}>
    <path d="M12.5 2.5 A6.5 6.5 0 1 0 15.5 12 A5 5 0 0 1 12.5 2.5 Z" fill="#b46eff" />
  </svg>
);

export function ScaleBrightnessSlider({ value, onChange, color = PINK, accent = AMBER, labelColor }) {
  const list = T.SCALE_BRIGHTNESS;
  const idx = listIndex(list, value);
  const mix = SUN.map((c, k) => Math.round(c + (MOON[k] - c) * (idx / (list.length - 1))));
  const knob = `rgb(${mix.join(",")})`;
  const drag = useTrackPointer((t) => {
    const name = list[sliderIndex(t, list.length)];
    if (name !== value) onChange(name);
  });
  return (
    <div style={{ display: "flex", alignItems: "center", gap: 8, height: 22 }}>
      <span style={labelStyle(labelColor)}>SCALE</span>
      <Sun />
      <div data-track="" {...drag} style={{
        position: "relative", flex: 1, minWidth: 0, height: 22, border: `1px solid ${accent}`, background: "#0a0810",
        touchAction: "none", cursor: "pointer",
      }}>
        {list.map((_, i) => (
          <span key={i} style={{
            position: "absolute", top: 5, bottom: 5, width: 1, left: `${(i / (list.length - 1)) * 100}%`, pointerEvents: "none",
            background: i === idx ? knob : color, opacity: i === idx ? 1 : 0.3,
          }} />
        ))}
        <span style={{
          position: "absolute", top: -2, bottom: -2, width: 6, marginLeft: -3, left: `${(idx / (list.length - 1)) * 100}%`,
          background: knob, border: "1px solid #000", boxShadow: `0 0 8px ${knob}`, pointerEvents: "none",
        }} />
        <span data-value="" style={{
          position: "absolute", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", color: "#fff",
          fontSize: 11, fontWeight: 700, pointerEvents: "none", whiteSpace: "nowrap", textShadow: "0 0 3px #000",
          padding: "0 4px", overflow: "hidden",
        }}><span style={ELLIPSIS}>{value}</span></span>
      </div>
      <Moon />
    </div>
  );
}

// A row box: hover-help id for the guidance layer and the LIVE rim while its global is overridden.
function RowBox({ infoId, live, view, children, ...rest }) {
  const glow = live ? view.liveGlow(live) : null;
  return (
    <div data-info-id={infoId} data-live={live && view.overriddenGlobals.has(live) ? "1" : "0"} {...rest} style={{ position: "relative", ...glow }}>
      {children}
    </div>
  );
}

function useHarmonyMeasure(ref, collapsed, us) {
  const { useLayoutEffect } = React;
  useLayoutEffect(() => {
    // Layout offsets, not screen rectangles: the content bounces in under a transform when the
    // view is first shown, which must not move the gutter column.
    const measure = () => {
      const el = ref.current;
      const host = el ? el.closest("[data-quill-scan]") : null;
      if (!el || !host) return;
      let top = 0;
      for (let n = el; n && n !== host; n = n.offsetParent) top += n.offsetTop;
      const placed = harmonyRowPlacement(
        { top, bottom: top + el.offsetHeight, height: el.offsetHeight },
        { top: 0, width: host.offsetWidth },
        host.offsetWidth,
      );
      if (!placed) return;
      us.setHarmonyTop(placed.harmonyTop);
      us.setSnapCamTop(placed.snapCamTop);
    };
    measure();
    let r2 = 0;
    const r1 = requestAnimationFrame(() => { measure(); r2 = requestAnimationFrame(measure); });
    window.addEventListener("resize", measure);
    // The rows settle later than the first frames when the web fonts arrive or a slow machine
    // lays the rail out late; the rows' box or the rail's column changing size moves them.
    const el = ref.current;
    const watch = typeof ResizeObserver === "function" && el ? new ResizeObserver(measure) : null;
    if (watch) {
      watch.observe(el);
      if (el.parentElement) watch.observe(el.parentElement);
    }
    const fonts = document.fonts;
    if (fonts && fonts.addEventListener) fonts.addEventListener("loadingdone", measure);
    return () => {
      cancelAnimationFrame(r1);
      cancelAnimationFrame(r2);
      window.removeEventListener("resize", measure);
      if (watch) watch.disconnect();
      if (fonts && fonts.removeEventListener) fonts.removeEventListener("loadingdone", measure);
    };
  }, [collapsed, ref, us]);
}

function CollapseTab({ collapsed, onClick }) {
  return (
    <button
      type="button"
      data-collapse-tab=""
      title={collapsed ? "Expand global controls" : "Collapse global controls"}
      onClick={onClick}
      style={{
        position: "absolute", left: 0, top: "50%", marginTop: -18, width: 16, height: 36, padding: 0, zIndex: 3,
        background: "rgba(20,18,10,0.96)", border: "1px solid rgba(245,225,22,0.67)", borderLeft: "none",
        borderRadius: "0 6px 6px 0", color: "#f5e116", fontSize: 14, lineHeight: "34px", cursor: "pointer",
        textShadow: "0 0 6px #f5e116",
      }}
    >{collapsed ? "\u25c2" : "\u25b8"}</button>
  );
}

export function GlobalRail({ view }) {
  const { useRef } = React;
  const { m, ms, ui, us } = view;
  const harmonyRowsRef = useRef(null);
  useHarmonyMeasure(harmonyRowsRef, ui.globalCollapsed, us);
  const collapsed = ui.globalCollapsed;
  const grabbed = (name, set) => (v) => { view.grabGlobal(name); set(v); };

  const divIdx = shownInRange(RANGES.divMult, m.divMult);
  const setDiv = grabbed("divMult", ms.setDivMult);
  const offIdx = shownInRange(RANGES.seqOffset, m.seqOffset) - T.SEQ_OFFSET_MIN;
  const offCount = T.SEQ_OFFSET_MAX - T.SEQ_OFFSET_MIN + 1;
  const setOff = (i) => grabbed("seqOff", ms.setSeqOffset)(i + T.SEQ_OFFSET_MIN);
  const gridIdx = listIndex(T.GRID_LIST, ui.grid);
  const keyIdx = listIndex(T.NOTES_CHROMATIC, m.musicKey);
  const progIdx = listIndex(T.PROG_LIST, ui.prog);
  const changeProg = (label) => { view.flashProgPulse(); view.pinProg(label); };
  const midiShown = shownMidiOut(m.midiOutMode);
  const midiIdx = Math.max(0, T.MIDI_OUT_OPTIONS.indexOf(midiShown));
  const midiText = midiOutLabel(midiShown);
  const midiColour = midiShown === "OFF" ? SAGE : "#3aff8a";
  const stopper = (index, count, set) => ({
    index, count, onIndex: set,
    onPrev: () => { const i = stepStopped(index, -1, count); if (i !== index) set(i); },
    onNext: () => { const i = stepStopped(index, 1, count); if (i !== index) set(i); },
  });

  return (
    <div
      data-global-rail=""
      data-collapsed={collapsed ? "1" : "0"}
      style={{
        position: "relative", flex: "none", width: collapsed ? 18 : 279, padding: collapsed ? "14px 0" : 14, height: "100%",
        background: `radial-gradient(circle at 100% 0%, rgba(185,124,255,0.10), transparent 45%), ${T.DTheme.panel}`,
        borderLeft: `1px solid ${T.DTheme.panelEdge}`, display: "flex", flexDirection: "column", gap: 2,
        transition: `width ${RAIL_EASE}, padding ${RAIL_EASE}`,
      }}
    >
      <CollapseTab collapsed={collapsed} onClick={() => us.setGlobalCollapsed((v) => !v)} />
      {collapsed ? null : (
        <>
          <div style={{
            fontSize: 16, fontWeight: 700, letterSpacing: "0.22em", color: AMBER, textAlign: "center", whiteSpace: "nowrap",
            paddingBottom: 6, marginBottom: 6, borderBottom: `1px solid ${T.DTheme.panelEdge}`,
          }}>GLOBAL CONTROLS</div>
          <RowBox infoId="div_mult" live="divMult" view={view}>
            <StepperRow label="DIV/MULT" value={T.DIVMULT_LIST[divIdx]} aligned trackColor={SAGE} {...stopper(divIdx, T.DIVMULT_LIST.length, setDiv)} />
          </RowBox>
          <RowBox infoId="seq_offset" live="seqOff" view={view}>
            <StepperRow label="SEQ OFFSET" value={seqOffsetLabel(offIdx + T.SEQ_OFFSET_MIN)} aligned trackColor={SAGE} {...stopper(offIdx, offCount, setOff)} />
          </RowBox>
          <RowBox infoId="grid" view={view}>
            <StepperRow label="GRID" value={T.GRID_LIST[gridIdx]} aligned trackColor={SAGE}
              {...stopper(gridIdx, T.GRID_LIST.length, (i) => us.setGrid(T.GRID_LIST[i]))} />
          </RowBox>
          <div ref={harmonyRowsRef} data-harmony-rows="" style={{ display: "flex", flexDirection: "column", gap: 2 }}>
            <RowBox infoId="scale" live="scale" view={view}>
              <ScaleBrightnessSlider value={m.scale} onChange={view.pinScale} color={PINK} accent="#b97cff" labelColor={PINK} />
            </RowBox>
            <RowBox infoId="key" live="key" view={view}>
              <StepperRow label="KEY" value={m.musicKey} aligned labelColor={PINK} trackColor={AMBER}
                index={keyIdx} count={T.NOTES_CHROMATIC.length} onIndex={(i) => view.pinMusicKey(T.NOTES_CHROMATIC[i])}
                onPrev={() => view.pinMusicKey(stepWrapped(T.NOTES_CHROMATIC, m.musicKey, -1))}
                onNext={() => view.pinMusicKey(stepWrapped(T.NOTES_CHROMATIC, m.musicKey, 1))} />
            </RowBox>
            <RowBox infoId="prog" live="prog" view={view} onPointerEnter={view.flashProgPulse} onPointerDown={view.flashProgPulse}>
              <StepperRow label="PROGRESSION" value={progDisplay(m.chordSlots, ui.prog)} aligned labelColor={PINK} trackColor={AMBER}
                index={progIdx} count={T.PROG_LIST.length} onIndex={(i) => changeProg(T.PROG_LIST[i])}
                onPrev={() => changeProg(stepWrapped(T.PROG_LIST, ui.prog, -1))}
                onNext={() => changeProg(stepWrapped(T.PROG_LIST, ui.prog, 1))} />
            </RowBox>
            <RowBox infoId="midi_ch" view={view}>
              <StepperRow label="MIDI OUT" value={midiText} aligned trackColor={midiColour}
                {...stopper(midiIdx, T.MIDI_OUT_OPTIONS.length, (i) => ms.setMidiOutMode(T.MIDI_OUT_OPTIONS[i]))} />
              {midiShown !== "OFF" ? (
                <span data-midi-tag="" style={{
                  position: "absolute", right: 42, top: -3, fontSize: 7, color: "#3aff8a", pointerEvents: "none", whiteSpace: "nowrap",
                }}>{"\u25cf " + midiText}</span>
              ) : null}
            </RowBox>
          </div>
          <SnapSeqButton view={view} />
          {!ui.snapSeqActive ? <AlgoInfoCard view={view} /> : null}
        </>
      )}
    </div>
  );
}

function Bar({ value, count, fraction, onFraction, strong, thin, colour, label, text, infoId, live, view }) {
  const drag = useTrackPointer(onFraction);
  const at = (f) => `${f * 100}%`;
  return (
    <RowBox infoId={infoId} live={live} view={view}>
      <div style={{ display: "flex", gap: 8, alignItems: "flex-end" }}>
        <div style={{ width: 44, height: 44, flex: "none", border: `1px solid ${colour}`, borderRadius: 6, display: "flex",
          alignItems: "center", justifyContent: "center", color: colour, fontSize: 18, background: "rgba(181,234,215,0.06)" }}>
          {label === "SEQ LENGTH" ? "\u21e5" : "\u2581\u2583"}
        </div>
        <div>
          <div style={{ display: "flex", justifyContent: "space-between", width: 160, fontSize: 10, fontWeight: 700, letterSpacing: "0.16em", color: colour }}>
            <span>{label}</span>
            <span data-value="" style={{ color: "#fff", fontSize: 11, fontVariantNumeric: "tabular-nums" }}>{text}</span>
          </div>
          <div data-track="" data-count={count} {...drag} style={{
            position: "relative", width: 160, height: 18, marginTop: 4, border: `1px solid ${colour}`, background: "rgba(0,0,0,0.4)",
            touchAction: "none", cursor: "pointer",
          }}>
            <span style={{ position: "absolute", left: 0, top: 0, bottom: 0, width: at(fraction), background: `${colour}55`, pointerEvents: "none" }} />
            {strong.map((f) => <span key={"s" + f} style={{ position: "absolute", left: at(f), top: 0, bottom: 0, width: 2, background: colour, opacity: 0.8, pointerEvents: "none" }} />)}
            {thin.map((f) => <span key={"t" + f} style={{ position: "absolute", left: at(f), top: 4, bottom: 4, width: 1, background: colour, opacity: 0.5, pointerEvents: "none" }} />)}
            <span style={{ position: "absolute", left: at(fraction), top: -2, bottom: -2, width: 6, marginLeft: -3, background: colour, border: "1px solid #000", pointerEvents: "none" }} />
          </div>
        </div>
      </div>
    </RowBox>
  );
}

export function BottomLeftBlock({ view }) {
  const { m, ms, ui } = view;
  const MINT = "#b5ead7";
  const lavender = "#c89aff";
  const setLen = (t) => {
    const v = seqLengthAt(t);
    if (v === m.seqLength) return;
    view.grabGlobal("seqLen");
    ms.setSeqLength(v);
  };
  const seqLen = shownInRange(RANGES.seqLength, m.seqLength);
  const noteLen = shownInRange(RANGES.globalNoteLen, m.globalNoteLen);
  const setNote = (t) => {
    const v = noteLengthAt(t);
    if (v === m.globalNoteLen) return;
    view.grabGlobal("noteLen");
    ms.setGlobalNoteLen(v);
  };
  return (
    <div data-bottom-left="" style={{ position: "absolute", left: 100, bottom: 12, zIndex: 60, display: "flex", flexDirection: "column", gap: 6 }}>
      <Bar view={view} infoId="seq_len" live="seqLen" label="SEQ LENGTH" text={String(seqLen)} colour={MINT} count={32}
        fraction={(seqLen - 1) / 31} onFraction={setLen} strong={[15 / 31, 1]} thin={[7 / 31, 23 / 31]} />
      <Bar view={view} infoId="note_length" live="noteLen" label="NOTE LENGTH" text={noteLen + "%"} colour={MINT} count={101}
        fraction={noteLen / 100} onFraction={setNote} strong={[0.5]} thin={[0.25, 0.75]} />
      <div style={{ display: "flex", gap: 8, alignItems: "center" }}>
        <button
          type="button"
          data-info-id="hide_details"
          data-active={ui.hideDetails ? "1" : "0"}
          title={ui.hideDetails ? "Show details" : "Hide details"}
          onClick={() => view.toggleDeterministic && view.toggleDeterministic()}
          style={{
            width: 44, height: 44, borderRadius: 6, border: `1px solid ${lavender}`, color: lavender, cursor: "pointer", padding: 0,
            background: ui.hideDetails ? "rgba(200,154,255,0.2)" : "transparent",
            boxShadow: ui.hideDetails ? "0 0 14px #b97cff" : "0 0 4px rgba(185,124,255,0.4)",
          }}
        >
          <svg width={20} height={20} viewBox="0 0 20 20" fill="none" stroke={lavender} strokeWidth={1.5}>
            <path d="M4 16 L5 12 L13 4 L16 7 L8 15 Z M12 5 L15 8" />
          </svg>
        </button>
        <span style={{ fontSize: 10, fontWeight: 700, letterSpacing: "0.16em", color: lavender, textShadow: "0 0 6px #b97cff" }}>DETERMINISTIC</span>
      </div>
    </div>
  );
}

function PopupFrame({ width, height, pad, title, onClose, children, id }) {
  return (
    <div data-popup={id} style={{ position: "absolute", inset: 0, zIndex: 70, display: "flex", alignItems: "center", justifyContent: "center" }}>
      <div data-backdrop="" onClick={onClose} style={{ position: "absolute", inset: 0, background: "rgba(8,8,12,0.45)", backdropFilter: "blur(2px)" }} />
      <div style={{
        position: "relative", width, height, padding: pad, background: "#0c0e14", border: `2px solid ${AMBER}`,
        boxShadow: `0 0 18px ${AMBER}66`, borderRadius: 10, display: "flex", flexDirection: "column",
      }}>
        <div style={{ display: "flex", alignItems: "center", justifyContent: "space-between", marginBottom: 14 }}>
          <span style={{ fontFamily: "'Space Grotesk', sans-serif", fontSize: 22, fontWeight: 700, color: AMBER }}>{title}</span>
          <button type="button" data-close="" onClick={onClose} style={{
            width: 32, height: 32, borderRadius: "50%", border: "none", background: "#c33d3d", color: "#fff", fontSize: 16, cursor: "pointer",
          }}>{"\u2715"}</button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function MaskRow({ label, value, max, min = 0, color, onChange }) {
  const shown = shownIn(value, min, max);
  const track = useRangeTrack(shown, max, min, onChange);
  const f = max > 0 ? shown / max : 0;
  return (
    <div data-mask-row={label} style={{ display: "flex", alignItems: "center", gap: 12, height: 44 }}>
      <span style={{ width: 88, fontFamily: "'Space Grotesk', sans-serif", fontSize: 18, fontWeight: 700, color }}>{label}</span>
      <div
        {...track}
        data-track=""
        style={{ position: "relative", flex: 1, height: 28, margin: "0 10px", cursor: "pointer" }}
      >
        <span style={{ position: "absolute", left: 0, right: 0, top: 12, height: 4, background: "#1a1a22", border: "1px solid #2a2a35", borderRadius: 2 }} />
        <span style={{ position: "absolute", left: 0, width: `${f * 100}%`, top: 12, height: 4, background: color, borderRadius: 2 }} />
        {Array.from({ length: max + 1 }, (_, i) => (
          <span key={i} style={{
            position: "absolute", left: `${max > 0 ? (i / max) * 100 : 0}%`, top: 20, width: 1, height: 5,
            background: color, opacity: i <= shown ? 0.8 : 0.25,
          }} />
        ))}
        <span data-knob="" style={{
          position: "absolute", left: `${f * 100}%`, top: 5, width: 18, height: 18, marginLeft: -9, borderRadius: "50%",
          background: color, boxShadow: `0 0 8px ${color}`, pointerEvents: "none",
        }} />
      </div>
      <span data-value="" style={{ width: 40, fontSize: 22, fontWeight: 700, color, textAlign: "right" }}>{shown}</span>
    </div>
  );
}

export function StepMaskPopup({ view }) {
  const { m, ms, us } = view;
  // A shorter LENGTH keeps the pulses and rotation the page holds; rows and dots show what plays.
  const shown = playedMask(m.maskPulses, m.maskLength, m.maskRotate);
  const dots = euclidMask(shown.pulses, shown.length, shown.rotate);
  return (
    <PopupFrame id="step-mask" width={560} height={360} pad="20px 28px" title="EUCLIDEAN MASK" onClose={() => us.setStepMaskOpen(false)}>
      <MaskRow label="PULSES" value={shown.pulses} max={shown.length} color="#f5d24e" onChange={ms.setMaskPulses} />
      <MaskRow label="LENGTH" value={shown.length} max={RANGES.maskLength.max} min={RANGES.maskLength.min} color="#f08a3a" onChange={ms.setMaskLength} />
      <MaskRow label="ROTATE" value={shown.rotate} max={shown.length - 1} color="#5fb3ff" onChange={ms.setMaskRotate} />
      <div data-mask-dots="" style={{ display: "flex", gap: 8, justifyContent: "center", marginTop: "auto", flexWrap: "wrap" }}>
        {dots.map((on, j) => (
          <span key={j} data-lit={on ? "1" : "0"} style={{
            width: 18, height: 18, borderRadius: "50%", background: on ? "#f5d24e" : "#1c1c1c",
            border: on ? "none" : `1px solid ${T.DTheme.panelEdge}`, boxShadow: on ? "0 0 8px #f5d24e" : "none",
          }} />
        ))}
      </div>
    </PopupFrame>
  );
}

export function HarmonicCompactor({ sqzHigh, sqzLow, setSqzHigh, setSqzLow, accent = AMBER }) {
  const { useState } = React;
  const [held, setHeld] = useState(null);
  const M = (400 - 28) / 2;
  const hi = shownIn(sqzHigh, 0, 100) / 100;
  const lo = shownIn(sqzLow, 0, 100) / 100;
  const press = (which) => (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const y0 = e.clientY;
    const start = which === "hi" ? sqzHigh : sqzLow;
    setHeld(which);
    startWindowDrag((ev) => {
      const d = ((ev.clientY - y0) / M) * 100;
      if (which === "hi") setSqzHigh(clamp(start + d, 0, 100));
      else setSqzLow(clamp(start - d, 0, 100));
    }, () => setHeld(null));
  };
  const ease = held ? "80ms" : "320ms cubic-bezier(0.34, 1.56, 0.64, 1)";
  const hiTop = hi * M;
  const loTop = 400 - 28 - lo * M;
  const line = (i) => {
    const q = i > 0 ? hi : lo;
    const y = 200 - Math.sign(i) * Math.abs(i) * (200 / 13) * (1 - q);
    return (
      <span key={i} style={{
        position: "absolute", left: "50%", top: y - 1, width: 208 * (0.6 + 0.4 * q), marginLeft: -104 * (0.6 + 0.4 * q), height: 2,
        background: accent, opacity: 0.18 + 0.6 * q, transition: `all ${ease}`,
      }} />
    );
  };
  const handle = (which, top, left, text) => (
    <div data-handle={which} onMouseDown={press(which)} style={{
      position: "absolute", top, [left ? "left" : "right"]: 0, width: 96, height: 28, background: accent, color: "#1a0e00",
      fontSize: 10, fontWeight: 700, display: "flex", alignItems: "center", justifyContent: "center", borderRadius: 6,
      cursor: "ns-resize", transform: held === which ? "scale(1.22, 0.55)" : "none", transition: `transform 120ms, top ${ease}`, zIndex: 2,
    }}>{text}</div>
  );
  return (
    <div data-compactor="" style={{
      // The handles travel the whole 400 px inside the border.
      position: "relative", width: 320, height: 400, boxSizing: "content-box", background: "#100805", border: `2px solid ${accent}cc`, borderRadius: 14,
      backgroundImage: "linear-gradient(rgba(255,255,255,0.03) 1px, transparent 1px), linear-gradient(90deg, rgba(255,255,255,0.03) 1px, transparent 1px)",
      backgroundSize: "20px 20px", overflow: "hidden",
    }}>
      <span style={{ position: "absolute", left: 0, width: 96, top: hiTop + 14, height: Math.max(0, 200 - hiTop - 14), background: `${accent}22`, transition: `all ${ease}` }} />
      <span style={{ position: "absolute", right: 0, width: 96, top: 200, height: Math.max(0, loTop + 14 - 200), background: `${accent}22`, transition: `all ${ease}` }} />
      {Array.from({ length: 12 }, (_, k) => line(k + 1))}
      {Array.from({ length: 12 }, (_, k) => line(-(k + 1)))}
      <span style={{ position: "absolute", left: 0, right: 0, top: 200 - 1.5 * (1 + 1.4 * (hi + lo)), height: 3 * (1 + 1.4 * (hi + lo)), background: "#fdd49a", transition: `all ${ease}` }} />
      <span style={{
        position: "absolute", left: "50%", top: 200, transform: `translate(-50%, -50%) scale(${1 + 0.04 * (hi + lo)})`, padding: "2px 10px",
        borderRadius: 10, background: "#fdd49a", color: "#1a0e00", fontSize: 10, fontWeight: 700,
      }}>ROOT</span>
      {handle("hi", hiTop, true, "SQUASH HI")}
      {handle("lo", loTop, false, "SQUASH LO")}
    </div>
  );
}

export function PitchSqueezePopup({ view }) {
  const { m, us } = view;
  return (
    <PopupFrame id="pitch-squeeze" width={460} height={600} pad="22px 30px" title="PITCH SQUEEZE" onClose={() => us.setPitchSqueezeOpen(false)}>
      <div style={{ display: "flex", justifyContent: "space-between", fontSize: 11, fontWeight: 700, letterSpacing: "0.12em", marginBottom: 12 }}>
        <span>HARMONIC COMPACTOR</span>
        <span style={{ color: AMBER }}>{`HI ${Math.round(shownIn(m.sqzHigh, 0, 100))}% \u00b7 LO ${Math.round(shownIn(m.sqzLow, 0, 100))}%`}</span>
      </div>
      <div style={{ display: "flex", justifyContent: "center" }}>
        <HarmonicCompactor sqzHigh={m.sqzHigh} sqzLow={m.sqzLow} setSqzHigh={view.pinSqzHigh} setSqzLow={view.pinSqzLow} accent={AMBER} />
      </div>
    </PopupFrame>
  );
}

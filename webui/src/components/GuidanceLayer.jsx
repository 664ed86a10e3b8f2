// Guidance: hover cards beside pointed controls, the guided tour, the workflow tour with its
// "? WORKFLOW" pill, and the algorithm info card of the right rail. All texts render as text.
import {
  INFO_TEXTS, TOUR_STEPS, QUICKSTART_STEPS, HOVER_DWELL_MS, QUICKSTART_DELAY_MS, QUICKSTART_KEY, TOUR_KEY,
  categoryFor, colorForCategory, infoFor, infoColor, hoverCardPlacement, tourCardPlacement, workflowLabel,
  workflowLabelSize, quickstartShouldStart, storeDismissal, ALGO_INFO, algoRowCategory,
} from "../logic/guidance.js";
import { DTheme, MODE_CYCLE } from "../logic/tables.js";
import { endlessPulse } from "./animations.js";

const YELLOW = "#f5e116";
const getStorage = () => window.localStorage;

// The workflow highlight is a filled yellow box and flashes like the ? button. The guided one
// is a frame around the control it explains: a flashing fill would cover that control, so it
// pulses its opacity instead, under a name of its own (keyframes share one namespace: the
// last defined wins for every element that names them).
const highlightFlash = (kind) => (kind === "guided" ? "tourGuideFlash" : "infoFlash");

const GUIDANCE_CSS = `
@keyframes infoPopFade { from { opacity: 0; transform: translateY(-3px); } to { opacity: 1; transform: none; } }
@keyframes tourGuideFlash { 0%, 100% { opacity: 1; } 50% { opacity: 0.45; } }
@keyframes bioFlash {
  0% { background: rgba(255,255,255,0.85); box-shadow: 0 0 24px #fff; }
  35% { background: rgba(255,255,255,0.35); }
  100% { background: rgba(0,0,0,0.35); box-shadow: none; }
}
`;

export function CategoryIcon({ category, size = 18 }) {
  if (category === "pitch") {
    return <span style={{ fontSize: Math.round(1.35 * size), position: "relative", top: 2, lineHeight: 1 }}>{"\u266a"}</span>;
  }
  if (category === "rhythm") {
    return <span style={{ fontSize: size, position: "relative", top: 2, lineHeight: 1 }}>{"\u23f1\ufe0f"}</span>;
  }
  return null;
}

const rootOf = () => document.querySelector("[data-quill-scan]");

/** A box of an element in design pixels of the main view root (undoes the shell's scale). */
function designBox(el, root) {
  const r = root.getBoundingClientRect();
  const b = el.getBoundingClientRect();
  const sx = r.width > 0 ? root.offsetWidth / r.width : 1;
  const sy = r.height > 0 ? root.offsetHeight / r.height : 1;
  const left = (b.left - r.left) * sx;
  const top = (b.top - r.top) * sy;
  const width = b.width * sx;
  const height = b.height * sy;
  return { left, top, width, height, right: left + width, bottom: top + height };
}

const infoTarget = (node, root) => {
  for (let n = node; n && n !== root.parentNode; n = n.parentNode) {
    if (n.nodeType === 1 && n.hasAttribute("data-info-id")) return n;
  }
  return null;
};

function useHoverHelp(view) {
  const { ui, us } = view;
  const { useEffect } = React;
  useEffect(() => {
    if (!ui.popup) { us.setHoverInfo(null); return undefined; }
    const root = rootOf();
    if (!root) return undefined;
    let active = null;
    let timer = null;
    const over = (e) => {
      const el = infoTarget(e.target, root);
      if (!el) return;
      const id = el.getAttribute("data-info-id");
      if (!infoFor(id) || id === active) return;
      active = id;
      clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        if (!el.isConnected) return;
        const b = designBox(el, root);
        us.setHoverInfo({ id, x: b.right, y: b.top + b.height / 2 });
      }, HOVER_DWELL_MS);
    };
    const out = (e) => {
      const el = infoTarget(e.target, root);
      if (!el) return;
      if (e.relatedTarget && el.contains(e.relatedTarget)) return;
      active = null;
      clearTimeout(timer);
      timer = null;
      us.setHoverInfo(null);
    };
    // The pointer leaving the window ends the hover like leaving the control: the view may
    // report the exit only to the document (no pointerout on the control when the pointer
    // crosses the window's edge), or only as the window losing focus or being hidden.
    const gone = () => {
      active = null;
      clearTimeout(timer);
      timer = null;
      us.setHoverInfo(null);
    };
    const leftDocument = (e) => { if (!e.relatedTarget) gone(); };
    const hidden = () => { if (document.hidden) gone(); };
    root.addEventListener("pointerover", over);
    root.addEventListener("pointerout", out);
    document.documentElement.addEventListener("mouseleave", gone);
    document.addEventListener("mouseout", leftDocument);
    document.addEventListener("visibilitychange", hidden);
    window.addEventListener("blur", gone);
    return () => {
      root.removeEventListener("pointerover", over);
      root.removeEventListener("pointerout", out);
      document.documentElement.removeEventListener("mouseleave", gone);
      document.removeEventListener("mouseout", leftDocument);
      document.removeEventListener("visibilitychange", hidden);
      window.removeEventListener("blur", gone);
      clearTimeout(timer);
      us.setHoverInfo(null);
    };
  }, [ui.popup, us]);
}

function renderInfoPopup(view) {
  const h = view.ui.hoverInfo;
  const info = h && infoFor(h.id);
  if (!info) return null;
  const { left, top } = hoverCardPlacement(h.id, h.x, h.y);
  const color = infoColor(h.id);
  return (
    <div data-hover-card={h.id} style={{
      position: "absolute", left, top, width: 360, boxSizing: "border-box", zIndex: 80, pointerEvents: "none",
      background: "rgba(8,6,14,0.96)", border: `1.5px solid ${color}aa`, borderRadius: 8, padding: "14px 18px 16px",
      boxShadow: `0 0 22px ${color}55, 0 10px 24px rgba(0,0,0,0.6), inset 0 0 18px rgba(0,0,0,0.5)`,
      fontFamily: "'JetBrains Mono', monospace", fontSize: 13, lineHeight: 1.55, color: "#cfc6b0",
      animation: "infoPopFade 160ms ease-out",
    }}>
      <div style={{ display: "flex", alignItems: "center", gap: 8, color, paddingBottom: 7, marginBottom: 10, borderBottom: `1px solid ${color}44` }}>
        <CategoryIcon category={categoryFor(h.id)} size={18} />
        <span style={{ fontFamily: "'Space Grotesk', sans-serif", fontSize: 17, fontWeight: 700, letterSpacing: "0.12em", textShadow: `0 0 6px ${color}` }}>{info.title}</span>
      </div>
      {info.lines.map((line, i) => (
        <div key={i} style={{ marginTop: i ? 4 : 0 }}>
          {line.map((f, j) => <span key={j} style={{ color: f.color, fontWeight: f.strong ? 600 : 400 }}>{f.text}</span>)}
        </div>
      ))}
    </div>
  );
}

const tourBtn = (kind, disabled) => {
  const base = {
    fontSize: 11, fontWeight: 700, letterSpacing: "0.18em", padding: "7px 16px", minWidth: 72, borderRadius: 4,
    fontFamily: "'JetBrains Mono', monospace", cursor: disabled ? "default" : "pointer",
  };
  if (kind === "forward") return { ...base, background: YELLOW, color: "#000", border: `1px solid ${YELLOW}` };
  if (kind === "back") {
    return disabled
      ? { ...base, background: "transparent", color: "#555", border: "1px solid #3a3327", opacity: 0.4 }
      : { ...base, background: "rgba(245,225,22,0.10)", color: YELLOW, border: `1px solid ${YELLOW}`, textShadow: "0 0 6px rgba(245,225,22,0.5)" };
  }
  if (kind === "close") return { ...base, background: "rgba(195,61,61,0.16)", color: "#ff8d8d", border: "1px solid #c33d3d" };
  return { ...base, fontSize: 10, letterSpacing: "0.14em", background: "rgba(80,80,80,0.18)", color: "#bfbfbf", border: "1px solid #6a6a6a" };
};

function TourCard({ kind, steps, index, header, onBack, onForward, onClose, onDismiss, backLabel, forwardLabel, dismissTitle }) {
  const step = steps[index];
  const root = rootOf();
  const el = root ? root.querySelector(`[data-info-id="${step.anchor}"]`) : null;
  const box = el && root ? designBox(el, root) : null;
  const placed = tourCardPlacement(step.anchor, box);
  // The rule counts the card 220 high; a taller card is lifted so its buttons stay on the canvas.
  const cardRef = React.useRef(null);
  const [height, setHeight] = React.useState(0);
  React.useLayoutEffect(() => {
    const hgt = cardRef.current ? cardRef.current.offsetHeight : 0;
    if (hgt !== height) setHeight(hgt);
  });
  const left = placed.left;
  const top = Math.max(16, Math.min(placed.top, 624 - height));
  const last = index === steps.length - 1;
  const grow = kind === "guided" ? 6 : 4;
  return (
    <React.Fragment>
      <div data-tour-overlay={kind} onPointerDown={(e) => { e.stopPropagation(); e.preventDefault(); }} onClick={(e) => e.stopPropagation()}
        style={{ position: "absolute", inset: 0, zIndex: 200, background: "rgba(8,6,14,0.42)" }} />
      {box ? (
        <div data-tour-highlight={step.anchor} style={{
          position: "absolute", left: box.left - grow, top: box.top - grow, width: box.width + 2 * grow, height: box.height + 2 * grow,
          boxSizing: "border-box", zIndex: 201, pointerEvents: "none", borderRadius: 6, animation: endlessPulse(highlightFlash(kind), 1100),
          ...(kind === "guided"
            ? { border: `2px solid ${YELLOW}`, boxShadow: `0 0 18px ${YELLOW}aa, inset 0 0 12px ${YELLOW}55` }
            : {
              background: YELLOW, border: "2px solid #000", boxShadow: `0 0 18px ${YELLOW}cc, 0 0 32px ${YELLOW}66`,
              display: "flex", alignItems: "center", justifyContent: "center", overflow: "hidden", color: "#000",
              fontWeight: 800, letterSpacing: "0.14em", fontSize: workflowLabelSize(box), whiteSpace: "nowrap",
            }),
        }}>{kind === "guided" ? null : workflowLabel(step.anchor)}</div>
      ) : null}
      <div ref={cardRef} data-tour-card={kind} data-tour-step={index} style={{
        position: "absolute", left, top, width: 420, boxSizing: "border-box", zIndex: 202, background: "rgba(10,8,18,0.97)",
        border: `1.5px solid ${YELLOW}`, borderRadius: 10, padding: "16px 20px 18px", boxShadow: `0 0 28px ${YELLOW}77, 0 12px 30px rgba(0,0,0,0.7)`,
        fontFamily: "'JetBrains Mono', monospace", fontSize: 13, lineHeight: 1.55, color: "#cfc6b0", animation: "tourPopupIn 220ms ease-out",
      }}>
        <div style={{ fontSize: 10, letterSpacing: "0.22em", color: `${YELLOW}aa`, marginBottom: 6 }}>{header}</div>
        <div style={{
          fontFamily: "'Space Grotesk', sans-serif", fontSize: 18, fontWeight: 700, letterSpacing: "0.10em", color: YELLOW,
          textShadow: `0 0 8px ${YELLOW}`, paddingBottom: 8, borderBottom: `1px solid ${YELLOW}44`, marginBottom: 10,
        }}>{step.title}</div>
        <div style={{ fontSize: 13, color: "#dcd5be", marginBottom: 16 }}>{step.body}</div>
        <div style={{ display: "flex", justifyContent: "space-between", gap: 8, flexWrap: "wrap" }}>
          <div style={{ display: "flex", gap: 8, flexWrap: "wrap" }}>
            <button type="button" data-tour-back="" disabled={index === 0} style={tourBtn("back", index === 0)} onClick={onBack}>{backLabel}</button>
            <button type="button" data-tour-forward="" style={tourBtn("forward")} onClick={last ? onDismiss : onForward}>{last ? "DONE" : forwardLabel}</button>
          </div>
          <div style={{ display: "flex", gap: 8, flexWrap: "wrap" }}>
            {onClose ? (
              <button type="button" data-tour-close="" style={tourBtn("close")} onClick={onClose}
                title={"Hide the tour this time \u2014 it will reappear on next launch"}>CLOSE</button>
            ) : null}
            <button type="button" data-tour-dismiss="" style={tourBtn("dismiss")} onClick={onDismiss} title={dismissTitle}>{"DON\u2019T SHOW AGAIN"}</button>
          </div>
        </div>
      </div>
    </React.Fragment>
  );
}

function renderTourPopup(view) {
  const { ui, us } = view;
  if (!ui.tourActive || !TOUR_STEPS[ui.tourStep]) return null;
  const n = TOUR_STEPS.length;
  return (
    <TourCard kind="guided" steps={TOUR_STEPS} index={ui.tourStep} header={`STEP ${ui.tourStep + 1} / ${n}`}
      backLabel="PREV" forwardLabel="NEXT"
      onBack={() => us.setTourStep((s) => Math.max(0, s - 1))}
      onForward={() => us.setTourStep((s) => Math.min(n - 1, s + 1))}
      onClose={() => us.setTourActive(false)}
      onDismiss={() => { storeDismissal(getStorage, TOUR_KEY); us.setTourActive(false); }}
      dismissTitle={"Permanently dismiss the tour \u2014 stored in localStorage"} />
  );
}

function renderQuickstartPopup(view) {
  const { ui, us } = view;
  if (!ui.quickstartActive || !QUICKSTART_STEPS[ui.quickstartStep]) return null;
  const n = QUICKSTART_STEPS.length;
  return (
    <TourCard kind="workflow" steps={QUICKSTART_STEPS} index={ui.quickstartStep} header={`WORKFLOW \u00b7 STEP ${ui.quickstartStep + 1} / ${n}`}
      backLabel="< PREV" forwardLabel="NEXT >"
      onBack={() => us.setQuickstartStep((s) => Math.max(0, s - 1))}
      onForward={() => us.setQuickstartStep((s) => Math.min(n - 1, s + 1))}
      onDismiss={() => { storeDismissal(getStorage, QUICKSTART_KEY); us.setQuickstartActive(false); }}
      dismissTitle={"Permanently dismiss this workflow tour \u2014 re-open it anytime with the floating ? WORKFLOW button"} />
  );
}

function WorkflowPill({ view }) {
  if (view.ui.cofOpen) return null;
  return (
    <div style={{
      position: "absolute", right: 406, bottom: 16, width: 124, height: 30, zIndex: 60, borderRadius: 15,
      boxShadow: "0 0 0 1px rgba(245,225,22,0.7), 0 0 12px rgba(245,225,22,0.30), 0 0 24px rgba(245,225,22,0.14)",
    }}>
      <div className="corvane-pillow" style={{ "--g1": "#fff066", "--g2": YELLOW, "--g3": "#fff066", borderRadius: 15 }}>
        <div className="glow" /><div className="body" /><div className="refl" /><div className="sheen" /><div className="rim" /><div className="pearl" />
        <button type="button" data-workflow-pill="" title="Open the CORVANE workflow tour" onClick={() => view.startQuickstart(0)}
          style={{
            position: "absolute", inset: 1, borderRadius: 14, border: "none", background: "rgba(10,8,18,0.96)", color: YELLOW,
            fontSize: 10, fontWeight: 700, letterSpacing: "0.18em", textShadow: "0 0 6px rgba(245,225,22,0.6)", cursor: "pointer",
            fontFamily: "'JetBrains Mono', monospace",
          }}>? WORKFLOW</button>
      </div>
    </div>
  );
}

export function GuidanceLayer({ view }) {
  const { useEffect } = React;
  useHoverHelp(view);
  const { us } = view;
  useEffect(() => {
    if (!quickstartShouldStart(getStorage)) return undefined;
    const t = setTimeout(() => { us.setQuickstartStep(0); us.setQuickstartActive(true); }, QUICKSTART_DELAY_MS);
    return () => clearTimeout(t);
  }, [us]);
  return (
    <React.Fragment>
      <style>{GUIDANCE_CSS}</style>
      {renderInfoPopup(view)}
      {renderTourPopup(view)}
      {renderQuickstartPopup(view)}
      <WorkflowPill view={view} />
    </React.Fragment>
  );
}

export function AlgoInfoCard({ view }) {
  const { useRef } = React;
  const modeIdx = view.ui.lastChosenModeIdx;
  const mode = MODE_CYCLE[modeIdx] || MODE_CYCLE[0];
  const info = ALGO_INFO[mode.mode];
  const tint = mode.color;
  // A new mode re-mounts the card, which replays its flash; the first one does not flash.
  const first = useRef(modeIdx);
  const flash = first.current !== modeIdx;
  if (flash) first.current = -1;
  return (
    <div key={modeIdx} data-algo-info={mode.mode} data-flash={flash ? 1 : 0} style={{
      width: "100%", marginTop: 8, boxSizing: "border-box", padding: "16px 18px 14px", minHeight: 326, maxHeight: 344, overflowY: "auto",
      background: "rgba(0,0,0,0.35)", border: `1px solid ${tint}55`, borderLeft: `3px solid ${tint}`,
      transition: "opacity 280ms, border-color 280ms", animation: flash ? "bioFlash 380ms ease-out" : "none",
    }}>
      <style>{GUIDANCE_CSS}</style>
      <div style={{ fontSize: 11, fontWeight: 700, letterSpacing: "0.22em", color: tint, marginBottom: 6 }}>{mode.mode + " \u00b7 PARAMS"}</div>
      <div style={{ fontSize: 12.5, lineHeight: 1.5, color: DTheme.inkDim, fontFamily: "Inter, system-ui, sans-serif", marginBottom: 10 }}>{info.subtitle}</div>
      {info.rows.map((r) => {
        const cat = algoRowCategory(r.name);
        const c = colorForCategory(cat);
        return (
          <div key={r.name} style={{ display: "flex", gap: 6, marginTop: 7 }}>
            <div style={{ width: 84, flex: "none", fontSize: 12, fontWeight: 700, letterSpacing: "0.10em", color: c, textShadow: `0 0 6px ${c}` }}>
              <CategoryIcon category={cat} size={cat === "pitch" ? 10 : 12} /> {r.name}
            </div>
            <div style={{ fontSize: 12.5, color: DTheme.ink, fontFamily: "Inter, system-ui, sans-serif" }}>{r.text}</div>
          </div>
        );
      })}
    </div>
  );
}


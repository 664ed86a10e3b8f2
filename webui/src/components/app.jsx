// Root component: the main view on a scaled design canvas, or the snapshot tree at window size.
import { canvasScale, DESIGN_W, DESIGN_H } from "../logic/scale.js";
import { useWindowFit } from "./windowFit.js";
import { installEndlessClock } from "./endlessClock.js";

installEndlessClock(document);

const windowScale = () => canvasScale(window.innerWidth, window.innerHeight);

function App() {
  const { useState, useEffect, useCallback } = React;
  const [tweaks] = useState(() => ({ ...(window.__quillTweaks || {}) }));
  const [scale, setScale] = useState(windowScale);

  useWindowFit(useCallback(() => setScale(windowScale()), []));

  useEffect(() => {
    document.body.classList.toggle("no-scanlines", tweaks.scanlines === false);
    window.__quillTweaks = tweaks;
    window.dispatchEvent(new CustomEvent("quillTweakChange", { detail: tweaks }));
  }, [tweaks]);

  const View = window.VariantD;
  if (window.__QUILL_SNAPSHOT_VIEW) {
    return (
      <div style={{ position: "fixed", inset: 0, background: "#0a0812", overflow: "clip" }}>
        <View />
      </div>
    );
  }
  // The frames clip rather than hide what reaches past them: a hidden overflow can still be
  // scrolled by keyboard focus or scroll-into-view, which would shift the whole canvas out of
  // place with no way back.
  return (
    <div style={{ position: "fixed", inset: 0, background: "#0a0a0c", overflow: "clip", display: "flex", alignItems: "center", justifyContent: "center" }}>
      <div
        style={{
          position: "relative", flex: "none", width: DESIGN_W, height: DESIGN_H, background: "#0a0a0c",
          transform: `scale(${scale})`, transformOrigin: "center center",
        }}
      >
        <View />
      </div>
    </div>
  );
}

window.App = App;
ReactDOM.createRoot(document.getElementById("root")).render(<App />);

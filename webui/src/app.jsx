// Root component (skeleton).
function App() {
  const View = window.VariantD;
  return <View />;
}

window.App = App;
ReactDOM.createRoot(document.getElementById("root")).render(<App />);

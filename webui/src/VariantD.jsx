// Main view (skeleton).
function VariantD() {
  return <div data-quill-scan="">CORVANE</div>;
}

window.VariantD = VariantD;

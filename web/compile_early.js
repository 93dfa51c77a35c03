// Put before the module's loader, outside it: as the page's scripts start, the
// game's module, fetched already by the markup's preload, begins compiling
// while the other scripts run; page.js then hands the compiled module to the
// loader. Where streaming compilation is missing, the loader fetches and
// compiles the module itself.
var ZanporuCompiled = typeof WebAssembly === 'object' && typeof WebAssembly.compileStreaming === 'function' ?
    WebAssembly.compileStreaming(fetch('zanporu.wasm', {credentials: 'same-origin'})) : null;
// A module that cannot be compiled is reported by page.js when it asks for it.
ZanporuCompiled?.catch(() => {});

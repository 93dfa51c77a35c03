//# allFunctionsCalledOnLoad
// (The comment above tells Chromium that every function of this script, the
// loader's too, runs as the page opens: it compiles them all as the file
// arrives rather than each as it is first called.)
// The game's compiled module, carried inside the script of its loader, which
// follows: the page then starts the game as its scripts run, with no second
// file to wait for and no compiling in the background, and so is never drawn
// before the game can take a press. The build puts the module here in base64.
const ZanporuModuleBytes = (() => {
    const base64 = '@MODULE_BASE64@';
    if (typeof Uint8Array.fromBase64 === 'function') {
        return Uint8Array.fromBase64(base64);
    }
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let at = 0; at < text.length; ++at) {
        bytes[at] = text.charCodeAt(at);
    }
    return bytes;
})();

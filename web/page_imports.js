// The page's functions that the game's module imports, named for the linker,
// which wants every function left to JavaScript named in a library, and
// reports any other missing function as an error. The module is built alone,
// without a loader from the linker, so these bodies are never used:
// module.js gives the module the page's own.
mergeInto(LibraryManager.library, {
    AddCells() {},
    SetCellPicture() {},
    SetCellLocked() {},
    SetCellDisabled() {},
    Announce() {},
    SetCaption() {},
    SendLine() {},
    FillRandom() {},
    Sha256() {},
    HmacSha256() {},
    NetworkChanged() {},
});

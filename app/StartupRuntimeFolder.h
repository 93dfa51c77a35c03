#pragma once

// While the application object is made, Qt looks once in the runtime folder
// (for the file a sandbox leaves there). With XDG_RUNTIME_DIR unset it would
// make /tmp/runtime-$USER for that look and leave it behind, with a warning on
// stderr, and so it would with XDG_RUNTIME_DIR empty. Instead the look goes to
// an empty private folder made for it in the temporary folder, removed again
// as soon as the application is up, or as the start fails; the variable is
// then handed back as it was, unset or empty. With XDG_RUNTIME_DIR set to a
// folder, nothing happens.
namespace StartupRuntimeFolder {

// Call before the application object exists and before other threads start.
void Lend();

// Call once the application object exists and no other thread reads the
// environment, or when the start fails; does nothing the second time.
void TakeBack();

} // namespace StartupRuntimeFolder

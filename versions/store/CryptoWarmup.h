#pragma once
// The crypto library builds its tables of cipher and digest methods, and reads
// its settings file, the first time any of them is asked for: milliseconds a
// short run of a tool would otherwise spend on its way to its first vault
// answer. start() takes that cost on a thread of its own while the run reads
// the grant and the folder's state; what it asks for is what every run that
// talks to the vault uses (the library keeps fetched methods for the process,
// and its fetches may come from any thread).
//
// The thread must be gone before the process ends: exit handlers take the
// library apart under it. finish() waits for it; every way out of a tool calls
// it. Both are called from the main thread only.
namespace CryptoWarmup {

void start();
// Waits for the thread, when one was started and is still to be waited for.
void finish();

}  // namespace CryptoWarmup

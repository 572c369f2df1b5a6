#pragma once

#include <QByteArray>

// Switches of the web engine as a whole that close ways out of a page which no request filter
// sees: shared workers (their WebSockets), WebTransport (its own UDP connections) and peer
// connections over UDP (relays and direct peers). They take effect when the engine starts, with
// the first web view of the process; switches the host gave the engine stay, ours are added.
namespace WebEngineFlags {

// `existing` (the engine's switches as the host set them, space-separated) with ours added:
// our features joined to the "--disable-blink-features" lists already there (one list in the
// end), our peer-connection policy in place of the host's.
QByteArray merged(const QByteArray& existing);

// Puts the merged switches where the engine reads them (QTWEBENGINE_CHROMIUM_FLAGS), once. An
// engine that a host already started keeps the switches it started with.
void applyBeforeEngineStarts();

}  // namespace WebEngineFlags

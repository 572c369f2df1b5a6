#pragma once

class QWebEnginePage;
class QWebEngineProfile;

// Takes a web page down so that nothing of it reaches the network afterwards, whatever it is
// doing (sending from a timer or from its unload handlers, a load under way, a script that
// never returns). The engine lets a request go out unfiltered once the profile that filters it
// is gone, and the page's renderer goes on sending for a while after its page and view are
// deleted: so the page's process is ended at once, and the page and its profile, whose filter
// the caller has already closed to every request, are kept until that process has ended and
// the messages it sent before have been read. Then both go, the page first; whatever the page
// stored in the profile (in the host's own memory) goes with the profile.
namespace WebPageTeardown {

// Takes over `page` and `profile` (neither may have a parent; `page` uses `profile`).
void takeDown(QWebEnginePage* page, QWebEngineProfile* profile);

// Pages taken down whose process has not ended yet.
int pending();

}  // namespace WebPageTeardown

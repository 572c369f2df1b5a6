#pragma once

// Time limits of the back-end calls in milliseconds; 0 means no limit. Tests shorten them.
struct ApiTimeouts {
  int requestMs = 60'000;           // whole JSON request, body included
  int pictureHeadersMs = 300'000;   // picture upload until the answer headers (own bound)
  int pictureBodyMs = 60'000;       // picture upload: reading the answer body
  int videoHeadersMs = 120'000;     // face video: sending until the answer headers
  int videoBodyMs = 120'000;        // face video: reading the answer body (own bound)
  int dravikHeadersMs = 240'000;    // every Dravik upload until the answer headers
  int dravikBodyMs = 240'000;       // Dravik: reading the answer body (own bound)
  // Every answer: from the status line of the final answer (interim 1xx answers skipped) until
  // its headers have ended. A real server sends them at once; one that drips them is not waited
  // for.
  int answerHeadMs = 10'000;

  static const ApiTimeouts& current();
  static void setCurrent(const ApiTimeouts& timeouts);
};

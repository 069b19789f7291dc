/*
 * Builds the page-side script of the bridge by filling a fixed JavaScript template with the
 * per-process token and the close-request event name. The script sends each call as JSON text
 * through the registered message handler. It resolves with the reply's value or rejects with its
 * error. Native events arrive through a global function that cannot be overwritten or
 * reconfigured, and that function hands each batch on to the registered listeners.
 */
#include "shell/bridge_shim.hpp"

namespace pv::shell {
namespace {

// The early return on an existing global keeps a second injection from rebinding the handler.
// Listeners are stored as wrapper objects in a Set, so registering the same function twice gives
// two entries, and each unlisten removes only its own. After a close request is delivered, the
// window is destroyed unless some listener called preventDefault.
constexpr const char* kShim = R"js((function () {
  "use strict";
  if (window.__PLUMVALE__) return;
  const handler = window.webkit.messageHandlers.plumvale;
  const post = handler.postMessage.bind(handler);
  const token = "@TOKEN@";
  const listeners = new Map();

  function invoke(cmd, args) {
    let text;
    try {
      text = JSON.stringify({ token: token, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e));
    }
    return post(text).then(function (reply) {
      const r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }

  function listen(event, handler) {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = { handler: handler };
    set.add(entry);
    return function () { set.delete(entry); };
  }

  function deliver(event, payload) {
    const set = listeners.get(event);
    const entries = set ? Array.from(set) : [];
    // A close request closes the window unless a listener holds it.
    let prevented = false;
    const ev = { event: event, payload: payload, preventDefault: function () { prevented = true; } };
    for (const entry of entries) {
      try { entry.handler(ev); } catch (e) { console.error("[bridge] listener of " + event + " failed", e); }
    }
    if (event === "@CLOSE@" && !prevented) {
      invoke("plugin:window|destroy").catch(function (e) { console.error("[bridge] close failed", e); });
    }
  }

  Object.defineProperty(window, "__PLUMVALE_EVENTS__", {
    value: function (batch) { for (const e of batch) deliver(e.event, e.payload); },
    writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__PLUMVALE__", {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)js";

// Each search resumes after the text just inserted, so a replacement that itself contains the
// marker is not expanded again.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

// The token is substituted before the event name. Both markers sit inside quoted JS string
// literals in the template, so the values are inserted there verbatim.
std::string bridge_shim_source(const std::string& token) {
  std::string source = kShim;
  replace_all(source, "@TOKEN@", token);
  replace_all(source, "@CLOSE@", kCloseRequestedEvent);
  return source;
}

}  // namespace pv::shell

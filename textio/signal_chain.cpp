/*
 * Install saves the action it replaces in the chain, and Remove or PassOn puts it back, with the
 * installed flags telling which entries still hold one.
 */
#include "signal_chain.h"

namespace SignalChain {

void Install(Chain& chain, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < chain.count; ++i) sigaddset(&action.sa_mask, chain.signals[i]);
  for (int i = 0; i < chain.count; ++i) {
    struct sigaction current {};
    sigaction(chain.signals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    sigaction(chain.signals[i], &action, &chain.previous[i]);
    chain.installed[i] = true;
  }
}

void Remove(Chain& chain) {
  for (int i = 0; i < chain.count; ++i) {
    // A signal that Install skipped has no saved action to put back.
    if (!chain.installed[i]) continue;
    sigaction(chain.signals[i], &chain.previous[i], nullptr);
    chain.installed[i] = false;
  }
}

void PassOn(Chain& chain, int signal_number) {
  for (int i = 0; i < chain.count; ++i) {
    // Only the signal that arrived gets its old action back; the others keep the handler in case
    // the process lives on.
    if (chain.signals[i] == signal_number && chain.installed[i]) {
      sigaction(signal_number, &chain.previous[i], nullptr);
      chain.installed[i] = false;
    }
  }
  raise(signal_number);
}

}  // namespace SignalChain

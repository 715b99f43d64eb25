// The stored AI conversations as a launcher list, newest first: filtered by title, opened in Quick
// AI or, when launched with {"openInWindow": true}, in the chat window, and deleted without asking.
// The list follows the store while it is the top view and reloads when it becomes the top view
// again; of two listings in flight only the later one fills it.
//
// GUI thread only.
#pragma once

#include "server/ai/conversation_store.h"
#include "server/views/mono_list_view_host.h"

#include <cstdint>

class ConversationHistoryViewHost : public MonoListViewHost<AI::ConversationInfo> {
public:
  void setupView() override;
  void reactivated() override;

  QString title(const AI::ConversationInfo &conversation) const override;
  QString subtitle(const AI::ConversationInfo &conversation) const override;
  ImageURL icon(const AI::ConversationInfo &conversation) const override;
  QString id(const AI::ConversationInfo &conversation) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const AI::ConversationInfo &conversation) override;
  fuzzy::Match match(const AI::ConversationInfo &conversation, const fzf::Query &query,
                     fzf::Matcher &matcher) const override;

  bool opensInWindow() const { return m_openInWindow; }

private:
  AI::ConversationStore *store() const;
  void reload();

  bool m_openInWindow = false;
  bool m_connected = false;
  std::uint64_t m_loadGeneration = 0;
};

#include "tests/support/snippets/fake_snippet_server.h"

#include <format>

namespace testsupport {

void FakeSnippetServer::addKeyword(const SnippetKeyword &keyword) {
  calls.push_back(std::format("add {} {}", keyword.keyword, keyword.expandAsWord ? "word" : "plain"));
}

void FakeSnippetServer::removeKeyword(const std::string &keyword) { calls.push_back("remove " + keyword); }

void FakeSnippetServer::clear() { calls.push_back("clear"); }

void FakeSnippetServer::expand(const std::string &text, int backspaces, int delayMs, bool terminal,
                               int cursorMovesLeft, bool usePaste) {
  calls.push_back(std::format("expand {} erase={} delay={} terminal={} left={} paste={}", text, backspaces, delayMs,
                              int(terminal), cursorMovesLeft, int(usePaste)));
}

void FakeSnippetServer::undo(int backspaces, const std::string &text) {
  calls.push_back(std::format("undo erase={} {}", backspaces, text));
}

} // namespace testsupport

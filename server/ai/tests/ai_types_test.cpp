// The shared AI vocabulary: history compaction over whole conversations, the shortened tool result,
// model references with colons in their ids, and what a provider that manages no models answers.
#include "server/ai/abstract_provider.h"
#include "server/ai/ai_types.h"
#include "tests/support/ai/fake_ai.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using AI::ChatMessage;
using AI::ChatPart;
using AI::ChatRole;

// These helpers keep the conversations below short enough to read as tables of turns.
ChatMessage message(ChatRole role, std::vector<ChatPart> parts) { return ChatMessage{role, std::move(parts)}; }
ChatMessage text(ChatRole role, std::string content) { return ChatMessage::fromText(role, std::move(content)); }
// The name is stored as the image data, so two images compare unequal and a test sees which one
// survived. Its length has no effect on the budget, where an image counts a fixed 8,192.
ChatPart image(std::string name) { return AI::ImagePart{.mimeType = "image/png", .data = std::move(name), .path = {}}; }
ChatPart toolResult(std::string callId, std::string content) {
  return AI::ToolResultPart{std::move(callId), std::move(content)};
}
// The note that takes an image's place is an ordinary text part, not an image part with a flag.
ChatPart omitted() { return std::string(AI::kImageOmitted); }
std::string bytes(std::size_t count, char fill = 'x') { return std::string(count, fill); }

TEST(ShortenToolResultTest, KeepsUpToTheLimitAndCutsOnCharacterBoundaries) {
  // The length is pinned because it is part of every shortened result: 2,048 bytes kept plus 61
  // make 2,109.
  EXPECT_EQ(AI::kToolResultShortened.size(), 61u);
  EXPECT_EQ(AI::shortenToolResult(bytes(2048)), bytes(2048)) << "2,048 bytes stay whole";

  // One byte over the limit is enough to cut. The result is then longer than the input, 2,109
  // bytes against 2,049, so shortening is a cap and not a promise to shrink.
  const std::string plain = AI::shortenToolResult(bytes(2049));
  EXPECT_EQ(plain, bytes(2048) + std::string(AI::kToolResultShortened));

  // "a" then 1,024 two-byte characters: 2,049 bytes, and byte 2,048 is the middle of a character.
  std::string accented = "a";
  // Counting bytes from 0, the last of these characters fills bytes 2,047 and 2,048. Keeping 2,048
  // bytes would leave its first half, which is not valid UTF-8, so the cut moves back to 2,047.
  for (int i = 0; i < 1024; ++i)
    accented += "\xc3\xa9";
  const std::string cut = AI::shortenToolResult(accented);
  EXPECT_EQ(cut, accented.substr(0, 2047) + std::string(AI::kToolResultShortened))
      << "the character that would straddle the limit goes whole";
}

// Input and expectation are functions, so the large strings are built when a case runs. They
// capture the test's locals by reference and must not outlive it.
struct CompactCase {
  const char *name;
  std::function<std::vector<ChatMessage>()> input;
  std::function<std::vector<ChatMessage>()> expected;
};

TEST(CompactHistoryTest, ShortensOldTurnsAndDropsWholeTurnsOverBudget) {
  // Sizes chosen around the budget of 524,288: one big answer fits, two together (600,000) do not,
  // and one huge answer exceeds it alone.
  const std::string big = bytes(300000);
  const std::string huge = bytes(600000);
  const std::string longResult = bytes(5000, 'r');
  const std::string shortened = AI::shortenToolResult(longResult);
  const std::string hundredK = bytes(100000, 'h');

  // A turn starts at a user message and runs to the next one. The cases cover three rules in
  // order: old images become a note, old or bulky tool results are shortened, and then whole turns
  // are dropped from the oldest on.
  const CompactCase cases[] = {
      {"no user message: unchanged, even far over the budget",
       [&] {
         // Without a user message there is no turn to measure age by, so neither the images nor
         // the 5,000-byte result nor the 600,000-byte text is touched.
         return std::vector{text(ChatRole::System, huge), message(ChatRole::Assistant, {image("a")}),
                            message(ChatRole::Tool, {toolResult("c", longResult)})};
       },
       [&] {
         return std::vector{text(ChatRole::System, huge), message(ChatRole::Assistant, {image("a")}),
                            message(ChatRole::Tool, {toolResult("c", longResult)})};
       }},
      {"one user message: its images and those after it stay",
       [&] {
         return std::vector{text(ChatRole::System, "s"), message(ChatRole::User, {std::string("look"), image("u")}),
                            message(ChatRole::Assistant, {image("a")})};
       },
       [&] {
         return std::vector{text(ChatRole::System, "s"), message(ChatRole::User, {std::string("look"), image("u")}),
                            message(ChatRole::Assistant, {image("a")})};
       }},
      {"three user messages: the first turn's images become the note, the last two turns keep theirs",
       [&] {
         // The note replaces the image at its own place among the parts, so the text "one" after
         // it stays second. Images of the user and of the assistant are treated alike.
         return std::vector{message(ChatRole::User, {image("u1"), std::string("one")}),
                            message(ChatRole::Assistant, {image("a1")}), message(ChatRole::User, {image("u2")}),
                            message(ChatRole::Assistant, {image("a2")}), message(ChatRole::User, {image("u3")})};
       },
       [&] {
         return std::vector{message(ChatRole::User, {omitted(), std::string("one")}),
                            message(ChatRole::Assistant, {omitted()}), message(ChatRole::User, {image("u2")}),
                            message(ChatRole::Assistant, {image("a2")}), message(ChatRole::User, {image("u3")})};
       }},
      {"tool results before the last turn are shortened, short ones stay",
       [&] {
         // Tool results have a shorter grace than images: the last turn alone keeps them whole,
         // not the last two. The first 5,000-byte result is cut to 2,109 bytes, while the same
         // result after "q2" stays.
         return std::vector{text(ChatRole::User, "q1"), message(ChatRole::Tool, {toolResult("a", longResult)}),
                            message(ChatRole::Tool, {toolResult("b", "small")}), text(ChatRole::User, "q2"),
                            message(ChatRole::Tool, {toolResult("c", longResult)})};
       },
       [&] {
         return std::vector{text(ChatRole::User, "q1"), message(ChatRole::Tool, {toolResult("a", shortened)}),
                            message(ChatRole::Tool, {toolResult("b", "small")}), text(ChatRole::User, "q2"),
                            message(ChatRole::Tool, {toolResult("c", longResult)})};
       }},
      {"last turn: the newest results stay whole until their sum passes 262,144; that one and older are shortened",
       [&] {
         // Counted from the newest: result 4 makes 100,000, result 3 makes 170,000, and result 2
         // would make 270,000, which is over 262,144. So 2 is shortened, and 1 with it.
         return std::vector{text(ChatRole::User, "q"), message(ChatRole::Tool, {toolResult("1", hundredK)}),
                            message(ChatRole::Tool, {toolResult("2", hundredK)}),
                            message(ChatRole::Tool, {toolResult("3", bytes(70000, 'n'))}),
                            message(ChatRole::Tool, {toolResult("4", hundredK)})};
       },
       [&] {
         return std::vector{text(ChatRole::User, "q"),
                            message(ChatRole::Tool, {toolResult("1", AI::shortenToolResult(hundredK))}),
                            message(ChatRole::Tool, {toolResult("2", AI::shortenToolResult(hundredK))}),
                            message(ChatRole::Tool, {toolResult("3", bytes(70000, 'n'))}),
                            message(ChatRole::Tool, {toolResult("4", hundredK)})};
       }},
      {"over the budget: the oldest whole turn goes, system messages keep their places",
       [&] {
         // "s2" lies inside the first turn but outlives it, since dropping a turn takes everything
         // but its system messages. One big answer is left, which fits, so the second turn stays.
         return std::vector{text(ChatRole::System, "s1"), text(ChatRole::User, "q1"), text(ChatRole::Assistant, big),
                            text(ChatRole::System, "s2"), text(ChatRole::User, "q2"), text(ChatRole::Assistant, big),
                            text(ChatRole::User, "q3")};
       },
       [&] {
         return std::vector{text(ChatRole::System, "s1"), text(ChatRole::System, "s2"), text(ChatRole::User, "q2"),
                            text(ChatRole::Assistant, big), text(ChatRole::User, "q3")};
       }},
      {"a last turn over the budget by itself stays, with the system message",
       [&] {
         // The greeting comes before the first user message and belongs to no turn of its own, yet
         // it goes with the old ones. Dropping stops at the last turn even though 600,000 bytes
         // are still too many.
         return std::vector{text(ChatRole::System, "s"), text(ChatRole::Assistant, "greeting"),
                            text(ChatRole::User, "q1"), text(ChatRole::Assistant, "a1"), text(ChatRole::User, "q2"),
                            text(ChatRole::Assistant, huge)};
       },
       [&] {
         return std::vector{text(ChatRole::System, "s"), text(ChatRole::User, "q2"), text(ChatRole::Assistant, huge)};
       }},
      {"images count 8,192 each: a total of exactly 524,288 stays",
       [&] {
         // 63 images make 516,096; "q1" and "q2" add 2 bytes each and the last answer 8,188, which
         // gives exactly 524,288. The limit itself is still allowed.
         std::vector<ChatPart> images(63, image("i"));
         return std::vector{text(ChatRole::User, "q1"), message(ChatRole::Assistant, images),
                            text(ChatRole::User, "q2"), text(ChatRole::Assistant, bytes(8188))};
       },
       [&] {
         std::vector<ChatPart> images(63, image("i"));
         return std::vector{text(ChatRole::User, "q1"), message(ChatRole::Assistant, images),
                            text(ChatRole::User, "q2"), text(ChatRole::Assistant, bytes(8188))};
       }},
      {"one byte more and the first turn goes",
       [&] {
         // With 8,189 bytes the sum is 524,289. The whole first turn is dropped, not just as many
         // images as would be needed.
         std::vector<ChatPart> images(63, image("i"));
         return std::vector{text(ChatRole::User, "q1"), message(ChatRole::Assistant, images),
                            text(ChatRole::User, "q2"), text(ChatRole::Assistant, bytes(8189))};
       },
       [&] { return std::vector{text(ChatRole::User, "q2"), text(ChatRole::Assistant, bytes(8189))}; }},
  };
  for (const CompactCase &c : cases) {
    const std::vector<ChatMessage> input = c.input();
    // A copy to compare with afterwards, so that a change made through shared data would show as
    // well.
    const std::vector<ChatMessage> before = input;
    EXPECT_EQ(AI::compactHistory(input), c.expected()) << c.name;
    EXPECT_EQ(input, before) << c.name << ": the input is never changed";
  }
}

TEST(ModelRefTest, ModelIdsWithColonsSurviveTheTextForm) {
  // The text is split at its first colon: "ollama:llama3:8b" gives provider "ollama" and model
  // "llama3:8b". A text without a colon is no reference, while an empty provider before the colon
  // is accepted.
  const AI::ModelRef ref{"ollama", "llama3:8b"};
  EXPECT_EQ(ref.toString(), "ollama:llama3:8b");
  EXPECT_EQ(AI::ModelRef::fromString(ref.toString()), ref);
  EXPECT_EQ(AI::ModelRef::fromString("none"), std::nullopt);
  EXPECT_EQ(AI::ModelRef::fromString(":m"), (AI::ModelRef{"", "m"}));
}

TEST(AbstractProviderTest, AProviderThatManagesNoModelsSaysSo) {
  testsupport::RecordingProvider provider("p", "ollama");
  EXPECT_FALSE(provider.managesModels());
  // The refusal is a returned error value with a readable text, so callers handle it like any
  // failed download or removal.
  EXPECT_EQ(provider.downloadModel("m"), std::unexpected(std::string("This provider does not manage models")));
  EXPECT_EQ(provider.removeModel("m"), std::unexpected(std::string("This provider does not manage models")));
}

} // namespace

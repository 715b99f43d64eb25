// Whether the launcher may offer "Ask AI" for the root search text. The answer needs the root
// items and the AI service, both above the launcher, so the composition root hands the launcher
// window an implementation and asks it to re-read the answer whenever one of those changes.
//
// GUI thread only.
#pragma once

class AbstractAskAIAvailability {
public:
  virtual ~AbstractAskAIAvailability() = default;

  // The Quick AI item is allowed and the default model is available for completion.
  virtual bool available() const = 0;
};

import { Action, ActionPanel, Icon, List, showToast, Toast } from "@orvanta/api";

type Fruit = {
  emoji: string;
  name: string;
  keywords: string[];
};

const fruits: Fruit[] = [
  { emoji: "🍎", name: "Apple", keywords: ["red", "crunchy"] },
  { emoji: "🍌", name: "Banana", keywords: ["yellow", "soft"] },
  { emoji: "🍒", name: "Cherry", keywords: ["red", "small"] },
  { emoji: "🍇", name: "Grapes", keywords: ["purple", "bunch"] },
  { emoji: "🥝", name: "Kiwi", keywords: ["green", "fuzzy"] },
  { emoji: "🍋", name: "Lemon", keywords: ["yellow", "sour"] },
  { emoji: "🍊", name: "Orange", keywords: ["citrus", "juicy"] },
  { emoji: "🍐", name: "Pear", keywords: ["green", "sweet"] },
];

export default function Command() {
  return (
    <List searchBarPlaceholder="Search fruits...">
      <List.Section title="Fruits" subtitle={`${fruits.length} items`}>
        {fruits.map((fruit) => (
          <List.Item
            key={fruit.name}
            icon={fruit.emoji}
            title={fruit.name}
            keywords={fruit.keywords}
            actions={
              <ActionPanel>
                <Action.CopyToClipboard title="Copy Emoji" content={fruit.emoji} />
                <Action
                  title="Show Toast"
                  icon={Icon.Bell}
                  onAction={() => showToast({ style: Toast.Style.Success, title: `You picked ${fruit.name}` })}
                />
                <Action
                  title="Say Hello"
                  icon={Icon.SpeechBubble}
                  shortcut={{ modifiers: ["ctrl"], key: "h" }}
                  onAction={() => showToast({ title: `Hello, ${fruit.name}!` })}
                />
                <ActionPanel.Submenu title="More" icon={Icon.Ellipsis}>
                  <ActionPanel.Section title="Copy">
                    <Action.CopyToClipboard title="Copy Name" content={fruit.name} />
                    <ActionPanel.Submenu title="Copy Name As">
                      <ActionPanel.Section title="Case">
                        <Action.CopyToClipboard title="Lower Case" content={fruit.name.toLowerCase()} />
                        <Action.CopyToClipboard title="Upper Case" content={fruit.name.toUpperCase()} />
                      </ActionPanel.Section>
                    </ActionPanel.Submenu>
                  </ActionPanel.Section>
                  <ActionPanel.Section title="Keywords">
                    {fruit.keywords.map((keyword) => (
                      <Action.CopyToClipboard key={keyword} title={`Copy "${keyword}"`} content={keyword} />
                    ))}
                  </ActionPanel.Section>
                </ActionPanel.Submenu>
              </ActionPanel>
            }
          />
        ))}
      </List.Section>
    </List>
  );
}

import { Action, ActionPanel, List } from "@orvanta/api";
import { useState } from "react";

const fruits = [
  { emoji: "🍎", name: "Apple" },
  { emoji: "🍌", name: "Banana" },
  { emoji: "🍒", name: "Cherry" },
  { emoji: "🍇", name: "Grapes" },
  { emoji: "🥝", name: "Kiwi" },
  { emoji: "🍋", name: "Lemon" },
  { emoji: "🍊", name: "Orange" },
  { emoji: "🍐", name: "Pear" },
];

export default function Command() {
  const [searchText, setSearchText] = useState("");
  // The list does its own filtering: the launcher shows the items as they are given.
  const shown = fruits.filter((fruit) => fruit.name.toLowerCase().includes(searchText.trim().toLowerCase()));

  return (
    <List
      filtering={false}
      searchText={searchText}
      onSearchTextChange={setSearchText}
      searchBarPlaceholder="Type to filter fruits..."
    >
      <List.Section title="Fruits" subtitle={`${shown.length} of ${fruits.length}`}>
        {shown.map((fruit) => (
          <List.Item
            key={fruit.name}
            icon={fruit.emoji}
            title={fruit.name}
            actions={
              <ActionPanel>
                <Action.CopyToClipboard title="Copy Emoji" content={fruit.emoji} />
                <Action title="Clear Search" onAction={() => setSearchText("")} />
              </ActionPanel>
            }
          />
        ))}
      </List.Section>
      <List.EmptyView title="No Fruit" description={`Nothing matches "${searchText}"`} />
    </List>
  );
}

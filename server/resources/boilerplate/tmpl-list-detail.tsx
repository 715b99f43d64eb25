import { Action, ActionPanel, Color, List } from "@orvanta/api";

type Fruit = {
  emoji: string;
  name: string;
  color: string;
  season: string;
  calories: number;
  tags: string[];
  wiki: string;
};

const fruits: Fruit[] = [
  {
    emoji: "🍎",
    name: "Apple",
    color: "Red",
    season: "Autumn",
    calories: 52,
    tags: ["crunchy", "sweet"],
    wiki: "https://en.wikipedia.org/wiki/Apple",
  },
  {
    emoji: "🍌",
    name: "Banana",
    color: "Yellow",
    season: "All year",
    calories: 89,
    tags: ["soft", "sweet"],
    wiki: "https://en.wikipedia.org/wiki/Banana",
  },
  {
    emoji: "🍋",
    name: "Lemon",
    color: "Yellow",
    season: "Winter",
    calories: 29,
    tags: ["sour", "citrus"],
    wiki: "https://en.wikipedia.org/wiki/Lemon",
  },
  {
    emoji: "🥝",
    name: "Kiwi",
    color: "Green",
    season: "Winter",
    calories: 61,
    tags: ["fuzzy", "tangy"],
    wiki: "https://en.wikipedia.org/wiki/Kiwifruit",
  },
];

function markdown(fruit: Fruit) {
  return `# ${fruit.emoji} ${fruit.name}

The **${fruit.name.toLowerCase()}** is at its best in *${fruit.season.toLowerCase()}*.

- ${fruit.calories} kcal per 100 g
- Mostly ${fruit.color.toLowerCase()}`;
}

export default function Command() {
  return (
    <List isShowingDetail searchBarPlaceholder="Search fruits...">
      <List.Section title="Fruits">
        {fruits.map((fruit) => (
          <List.Item
            key={fruit.name}
            icon={fruit.emoji}
            title={fruit.name}
            detail={
              <List.Item.Detail
                markdown={markdown(fruit)}
                metadata={
                  <List.Item.Detail.Metadata>
                    <List.Item.Detail.Metadata.Label title="Name" text={fruit.name} />
                    <List.Item.Detail.Metadata.Label title="Calories" text={`${fruit.calories} kcal`} />
                    <List.Item.Detail.Metadata.Separator />
                    <List.Item.Detail.Metadata.TagList title="Tags">
                      {fruit.tags.map((tag) => (
                        <List.Item.Detail.Metadata.TagList.Item key={tag} text={tag} color={Color.Green} />
                      ))}
                    </List.Item.Detail.Metadata.TagList>
                    <List.Item.Detail.Metadata.Label title="Season" text={fruit.season} />
                    <List.Item.Detail.Metadata.Separator />
                    <List.Item.Detail.Metadata.Link title="Read More" target={fruit.wiki} text="Wikipedia" />
                  </List.Item.Detail.Metadata>
                }
              />
            }
            actions={
              <ActionPanel>
                <Action.OpenInBrowser url={fruit.wiki} />
                <Action.CopyToClipboard title="Copy Emoji" content={fruit.emoji} />
              </ActionPanel>
            }
          />
        ))}
      </List.Section>
    </List>
  );
}

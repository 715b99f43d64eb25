import { Action, ActionPanel, Detail } from "@orvanta/api";

const markdown = `
# Fruit Salad

A quick recipe to show what a detail view can render.

## Ingredients

- 2 apples
- 1 banana
- A handful of **grapes**
- *Freshly squeezed* lemon juice
- ~~Sugar~~ (not needed)

## Steps

1. Wash the fruit.
2. Cut everything into \`bite-sized\` pieces.
3. Mix with the lemon juice and serve.

![Fruit](https://upload.wikimedia.org/wikipedia/commons/thumb/1/15/Red_Apple.jpg/320px-Red_Apple.jpg)

| Fruit  | Amount | Calories |
| ------ | -----: | -------: |
| Apple  |      2 |      104 |
| Banana |      1 |       89 |
| Grapes |  100 g |       69 |

> Best eaten the same day.
`;

export default function Command() {
  return (
    <Detail
      markdown={markdown}
      actions={
        <ActionPanel>
          <Action.CopyToClipboard title="Copy Recipe" content={markdown} />
        </ActionPanel>
      }
    />
  );
}

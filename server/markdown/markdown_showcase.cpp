// The markdown sample; see the header.
#include "server/markdown/markdown_showcase.h"

namespace {

// Order matters: it reads top to bottom as a tour of the renderer.
const char kShowcase[] = R"md(# Heading 1
## Heading 2
### Heading 3
#### Heading 4
##### Heading 5

Text in **bold**, *italic*, ***bold italic***, `inline code`, a [link](https://example.com) and ~~struck through~~.

These two lines are joined
by a soft break, while this one ends with a hard break\
and goes on below.

---

## Mathematics

Inline math as $e^{i\pi} + 1 = 0$ or \(a^2 + b^2 = c^2\), next to prices like $5 and $10 that stay plain text.

$$
\int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}
$$

\[
\sum_{n=1}^{\infty} \frac{1}{n^2} = \frac{\pi^2}{6}
\]

```math
\begin{pmatrix} a & b \\ c & d \end{pmatrix}^{-1} = \frac{1}{ad - bc}\begin{pmatrix} d & -b \\ -c & a \end{pmatrix}
```

| Name | Formula |
|:-----|:--------|
| Euler | $e^{i\pi} = -1$ |
| Pythagoras | $a^2 + b^2 = c^2$ |
| Quadratic | $x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a}$ |

## Code Blocks

```cpp
#include <iostream>

int main() {
    std::cout << "Hello" << std::endl;
}
```

```python
def greet(name: str) -> str:
    return f"Hello, {name}"
```

```javascript
const greet = (name) => `Hello, ${name}`;
```

```rust
fn main() {
    println!("Hello");
}
```

```json
{ "name": "orvanta", "version": 1 }
```

```bash
for file in *.txt; do echo "$file"; done
```

```
A block without a language stays plain.
```

## Lists

- Fruit
  - Apples
  - Pears
    1. Conference
    2. Williams
- Vegetables

1. First
2. Second
   - a point under the second
3. Third

## Tables

| Left | Centre | Right |
|:-----|:------:|------:|
| a | b | 1 |
| longer text | in the middle | 1,000 |

## Blockquotes

> One quoted paragraph.

> A quote of two paragraphs.
>
> Here is the second.

## Callouts

> [!NOTE]
> Something worth knowing.

> [!TIP]
> A way to do it better.

> [!IMPORTANT]
> Something that must not be missed.

> [!WARNING]
> Something that needs care.

> [!CAUTION]
> Something that can go wrong.

## Images

[![A map of the world](https://upload.wikimedia.org/wikipedia/commons/thumb/8/83/Equirectangular_projection_SW.jpg/640px-Equirectangular_projection_SW.jpg)](https://commons.wikimedia.org/wiki/File:Equirectangular_projection_SW.jpg)

![The earth turning](https://upload.wikimedia.org/wikipedia/commons/2/2c/Rotating_earth_%28large%29.gif)

*That is all the renderer knows.*
)md";

} // namespace

QString markdownShowcase() { return QString::fromUtf8(kShowcase); }

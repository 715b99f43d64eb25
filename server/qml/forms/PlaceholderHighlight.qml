import QtQuick
import Orvanta

// The placeholder colours of form inputs: braces recede, names stand out, quoted values read as
// values.
PlaceholderHighlighter {
    braceColor: Theme.textMuted
    nameColor: Theme.accent
    keyColor: Theme.foreground
    stringColor: Theme.toastSuccess
}

CREATE TABLE IF NOT EXISTS shortcut (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    icon TEXT NOT NULL,
    url TEXT NOT NULL,
    app TEXT NOT NULL,
    open_count INTEGER DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    last_used_at INTEGER
);

-- Planned, not used yet.
CREATE TABLE IF NOT EXISTS shortcut_tag (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    color INT NOT NULL
);

CREATE TABLE IF NOT EXISTS shortcut_tag_shortcut (
    shortcut_id TEXT NOT NULL,
    tag_id TEXT NOT NULL,
    PRIMARY KEY (shortcut_id, tag_id),
    FOREIGN KEY (shortcut_id) REFERENCES shortcut(id),
    FOREIGN KEY (tag_id) REFERENCES shortcut_tag(id)
);

CREATE TABLE IF NOT EXISTS root_provider (
    id TEXT PRIMARY KEY,
    preference_values JSON DEFAULT '{}',
    enabled INT DEFAULT 1
);

CREATE TABLE IF NOT EXISTS root_provider_item (
    id TEXT PRIMARY KEY,
    provider_id TEXT,
    preference_values JSON DEFAULT '{}',
    enabled INT DEFAULT 1,
    -- No longer read: only fallback_position counts.
    fallback INT DEFAULT 0,
    fallback_position INT DEFAULT -1,
    alias TEXT DEFAULT '',
    favorite INT DEFAULT 0,
    -- The full history; the rank_ columns are the frecency counters the user can reset.
    visit_count INT DEFAULT 0,
    last_visited_at INT,
    rank_visit_count INT DEFAULT 0,
    rank_last_visited_at INT,
    FOREIGN KEY (provider_id) REFERENCES root_provider(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS storage_data_item (
    namespace_id TEXT NOT NULL,
    value_type INT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (namespace_id, key)
);

CREATE TABLE IF NOT EXISTS calculator_history (
    id TEXT PRIMARY KEY,
    -- Tells a unit conversion from plain arithmetic.
    type_hint INTEGER NOT NULL,
    question TEXT NOT NULL,
    answer TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    -- NULL: not pinned. Times are seconds since the epoch.
    pinned_at INTEGER
);

CREATE TABLE IF NOT EXISTS visited_emoji (
    emoji TEXT PRIMARY KEY,
    pinned_at INTEGER,
    last_visited_at INTEGER,
    visit_count INTEGER DEFAULT 0,
    custom_keywords TEXT
);

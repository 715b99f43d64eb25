-- The clipboard history has a database of its own: it can grow very large and benefits from
-- settings of its own. Payload bytes are not stored here but in one file per offer beside it.

-- One row per recorded clipboard change.
CREATE TABLE IF NOT EXISTS selection (
    id TEXT PRIMARY KEY,
    hash_md5 TEXT NOT NULL,
    preferred_mime_type TEXT NOT NULL,
    source TEXT,
    offer_count INTEGER,
    created_at INTEGER NOT NULL,
    -- updated when the same selection is reselected
    updated_at INTEGER NOT NULL,
    pinned_at INTEGER,
    kind INTEGER,
    keywords TEXT DEFAULT ''
);

-- One row per stored format of a selection; its id is also the payload file's name.
CREATE TABLE IF NOT EXISTS data_offer (
    id TEXT PRIMARY KEY,
    selection_id TEXT,
    mime_type TEXT NOT NULL,
    text_preview TEXT,
    content_hash_md5 TEXT NOT NULL,
    size INTEGER NOT NULL,
    encryption_type INT NOT NULL,
    kind INT NOT NULL,
    -- to fetch a favicon quickly
    url_host TEXT,
    FOREIGN KEY(selection_id) REFERENCES selection(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_selection_pinned_created ON selection(pinned_at DESC, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_data_offer_selection_id ON data_offer(selection_id, mime_type);
CREATE INDEX IF NOT EXISTS idx_selection_preferred_mime ON selection(preferred_mime_type);

-- Text of the offers and the user's keywords. Rows are inserted by the program, which reads the
-- payloads; they go with their selection through the trigger below.
CREATE VIRTUAL TABLE IF NOT EXISTS selection_fts USING fts5(content, selection_id, tokenize='porter');

CREATE TRIGGER IF NOT EXISTS selection_ad AFTER DELETE ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id;
END;

-- Keywords are indexed like content, in one row of their own.
CREATE TRIGGER IF NOT EXISTS selection_auk AFTER UPDATE OF keywords ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id AND content = old.keywords;
    INSERT INTO selection_fts (selection_id, content) VALUES (new.id, new.keywords);
END;

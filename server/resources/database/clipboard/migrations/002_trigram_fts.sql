-- The index moves to the fuzzy_trigram tokenizer, which the connection must have registered:
-- terms are found inside words and across word boundaries, case and diacritics folded. Rows are
-- cut to their first 65536 characters, the most the program indexes per row from now on.

DROP TRIGGER IF EXISTS selection_ad;
DROP TRIGGER IF EXISTS selection_auk;

CREATE VIRTUAL TABLE selection_fts_new USING fts5(
    content,
    selection_id UNINDEXED,
    tokenize='fuzzy_trigram remove_diacritics 2'
);

INSERT INTO selection_fts_new (content, selection_id)
    SELECT substr(content, 1, 65536), selection_id FROM selection_fts;

DROP TABLE selection_fts;
ALTER TABLE selection_fts_new RENAME TO selection_fts;

CREATE TRIGGER selection_ad AFTER DELETE ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id;
END;

CREATE TRIGGER selection_auk AFTER UPDATE OF keywords ON selection BEGIN
    DELETE FROM selection_fts WHERE selection_id = old.id AND content = old.keywords;
    INSERT INTO selection_fts (selection_id, content) VALUES (new.id, new.keywords);
END;

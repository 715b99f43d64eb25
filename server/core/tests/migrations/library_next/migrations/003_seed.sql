INSERT INTO authors (id, name) VALUES (1, 'Ada');
INSERT INTO books (id, author_id, title) VALUES (1, 1, 'Notes on the Engine');

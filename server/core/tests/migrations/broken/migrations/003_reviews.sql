INSERT INTO authors (id, name) VALUES (1, 'Ada');
INSERT INTO reviews (book_id, stars) VALUES (1, 5);

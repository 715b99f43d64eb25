'use strict';
// `OAuth.PKCEClient`: the request it makes (RFC 7636's own example for the verifier and its
// challenge), the authorisation through the server, and the token sets it sends and reads back.

const test = require('node:test');
const assert = require('node:assert/strict');
const { withApi } = require('./test-server');

const TIMEOUT = { timeout: 60000 };

// RFC 7636, appendix B: the random octets, the verifier they make and its S256 challenge.
const RFC_OCTETS = [
  116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91,
  88, 5, 88, 83, 132, 141, 121,
];
const RFC_VERIFIER = 'dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk';
const RFC_CHALLENGE = 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM';

test('an authorization request: the verifier, its challenge, the state and the query in order', TIMEOUT, () =>
  withApi(async (server) => {
    await server.launch(`exports.default = async () => {
      const crypto = require('node:crypto');
      const randomBytes = crypto.randomBytes;
      crypto.randomBytes = (size, ...rest) => (size === 32 ? Buffer.from(${JSON.stringify(RFC_OCTETS)}) : randomBytes(size, ...rest));
      const client = new api.OAuth.PKCEClient({ redirectMethod: api.OAuth.RedirectMethod.Web, providerName: 'Acme' });
      const request = await client.authorizationRequest({
        endpoint: 'https://auth.example/authorize',
        clientId: 'client 1',
        scope: 'read write',
        extraParameters: { prompt: 'consent' },
      });
      const redirects = [];
      for (const redirectMethod of ['web', 'app', 'appURI']) {
        const other = new api.OAuth.PKCEClient({ redirectMethod, providerName: 'Acme' });
        redirects.push((await other.authorizationRequest({ endpoint: 'https://a', clientId: 'c', scope: '' })).redirectURI);
      }
      await report('request', { ...request, url: request.toURL(), redirects });
    };`);
    const request = await server.report('request');
    assert.equal(request.codeVerifier, RFC_VERIFIER);
    assert.equal(request.codeChallenge, RFC_CHALLENGE);
    assert.equal(request.codeChallengeMethod, 'S256');
    const state = JSON.parse(Buffer.from(request.state, 'base64url').toString('utf8'));
    assert.deepEqual(Object.keys(state), ['flavor', 'id', 'providerName', 'scheme']);
    assert.equal(state.flavor, 'release');
    assert.match(state.id, /^[0-9a-f-]{36}$/);
    assert.equal(state.providerName, 'Acme');
    assert.equal(state.scheme, 'orvanta');

    const url = new URL(request.url);
    assert.equal(`${url.origin}${url.pathname}`, 'https://auth.example/authorize');
    assert.deepEqual(
      [...url.searchParams],
      [
        ['response_type', 'code'],
        ['client_id', 'client 1'],
        ['redirect_uri', 'https://raycast.com/redirect?packageName=Extension'],
        ['scope', 'read write'],
        ['state', request.state],
        ['code_challenge', RFC_CHALLENGE],
        ['code_challenge_method', 'S256'],
        ['prompt', 'consent'],
      ],
    );
    assert.deepEqual(request.redirects, [
      'https://raycast.com/redirect?packageName=Extension',
      'raycast://oauth?package_name=Extension',
      'com.raycast:/oauth?package_name=Extension',
    ]);
  }));

test('authorizing, and the token sets sent, read back and removed', TIMEOUT, () =>
  withApi(async (server) => {
    const NOW = 1_700_000_000;
    const sets = [
      { set: { accessToken: 'old', expiresIn: 3600, updatedAt: NOW - 10000 } },
      { set: { accessToken: 'fresh', refreshToken: 'r', scope: 's', idToken: 'i', expiresIn: 3600, updatedAt: NOW - 1000 } },
      { set: { accessToken: 'lasting', updatedAt: NOW - 1e8 } },
      {},
    ];
    let reads = 0;
    server
      .answer('OAuth/authorize', { code: 'the-code' })
      .answer('OAuth/getTokens', () => sets[reads++])
      .hold('OAuth/removeTokens');
    const { sessionId } = await server.launch(`exports.default = async () => {
      Date.now = () => ${NOW * 1000};
      const client = new api.OAuth.PKCEClient({ redirectMethod: 'app', providerName: 'Acme', providerIcon: 'star', providerId: 'acme' });
      const request = await client.authorizationRequest({ endpoint: 'https://auth.example/a', clientId: 'c', scope: 'x' });
      const authorized = await client.authorize(request);
      const byUrl = await client.authorize({ url: 'https://auth.example/other' });
      await client.setTokens({ access_token: 'A', refresh_token: 'R', id_token: 'I', scope: 'S', expires_in: 60, token_type: 'bearer' });
      const read = [];
      for (let i = 0; i < 4; ++i) {
        const tokens = await client.getTokens();
        read.push(tokens === undefined ? 'none' : { accessToken: tokens.accessToken, updatedAt: tokens.updatedAt.toISOString(), expired: tokens.isExpired() });
      }
      // A set read back goes out with the members the server keeps.
      await client.setTokens(await (async () => ({ accessToken: 'B', expiresIn: 10, updatedAt: new Date(), isExpired: () => false }))());
      await client.removeTokens();
      await report('done', { authorized, byUrl, read, url: request.toURL() });
    };`);
    const done = await server.report('done');
    // removeTokens returned while its request was still unanswered.
    const removal = await server.request('OAuth/removeTokens');
    assert.deepEqual(removal.message.params, { id: 'acme' });
    await server.reply(removal, null);

    assert.deepEqual(done.authorized, { authorizationCode: 'the-code' });
    assert.deepEqual(done.byUrl, { authorizationCode: 'the-code' });
    assert.deepEqual(done.read, [
      { accessToken: 'old', updatedAt: new Date((NOW - 10000) * 1000).toISOString(), expired: true },
      { accessToken: 'fresh', updatedAt: new Date((NOW - 1000) * 1000).toISOString(), expired: false },
      { accessToken: 'lasting', updatedAt: new Date((NOW - 1e8) * 1000).toISOString(), expired: false },
      'none',
    ]);
    const client = { id: 'acme', description: 'Connect to your account', name: 'Acme', icon: { source: { raw: 'star' } } };
    assert.deepEqual(server.sent(sessionId), [
      ['OAuth/authorize', { payload: { client, url: done.url } }],
      ['OAuth/authorize', { payload: { client, url: 'https://auth.example/other' } }],
      ['OAuth/setTokens', { payload: { accessToken: 'A', refreshToken: 'R', idToken: 'I', scope: 'S', expiresIn: 60, providerId: 'acme' } }],
      ['OAuth/getTokens', { id: 'acme' }],
      ['OAuth/getTokens', { id: 'acme' }],
      ['OAuth/getTokens', { id: 'acme' }],
      ['OAuth/getTokens', { id: 'acme' }],
      ['OAuth/setTokens', { payload: { accessToken: 'B', expiresIn: 10, providerId: 'acme' } }],
      ['OAuth/removeTokens', { id: 'acme' }],
    ]);
    assert.match(done.url, /redirect_uri=raycast%3A%2F%2Foauth%3Fpackage_name%3DExtension/);
  }));

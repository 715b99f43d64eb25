'use strict';
// `OAuth.PKCEClient`: sign-in with an authorisation code and PKCE (RFC 7636). The package makes
// the request (verifier, challenge, state, the URL to open); the server opens it, waits for the
// provider's redirect and answers the code, and keeps the token sets per provider.
//
// The redirect URIs are those of the Raycast extension API, which providers registered for
// Raycast extensions expect; the sign-in comes back to us through the "orvanta" scheme named in
// the state.

const crypto = require('node:crypto');
const { client, unawaited } = require('./context');
const { compact, toImage } = require('./values');

const RedirectMethod = Object.freeze({ Web: 'web', App: 'app', AppURI: 'appURI' });

const REDIRECT_URIS = {
  web: 'https://raycast.com/redirect?packageName=Extension',
  app: 'raycast://oauth?package_name=Extension',
  appURI: 'com.raycast:/oauth?package_name=Extension',
};

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

class PKCEClient {
  constructor(options = {}) {
    this.redirectMethod = options.redirectMethod ?? RedirectMethod.Web;
    this.providerName = options.providerName;
    this.providerIcon = options.providerIcon;
    this.providerId = options.providerId;
    this.description = options.description;
  }

  // options: endpoint, clientId, scope, extraParameters.
  async authorizationRequest(options = {}) {
    const codeVerifier = base64url(crypto.randomBytes(32));
    const codeChallenge = base64url(crypto.createHash('sha256').update(codeVerifier).digest());
    const state = base64url(
      JSON.stringify({ flavor: 'release', id: crypto.randomUUID(), providerName: this.providerName, scheme: 'orvanta' }),
    );
    const redirectURI = REDIRECT_URIS[this.redirectMethod] ?? REDIRECT_URIS.web;
    const query = new URLSearchParams();
    query.append('response_type', 'code');
    query.append('client_id', options.clientId ?? '');
    query.append('redirect_uri', redirectURI);
    query.append('scope', options.scope ?? '');
    query.append('state', state);
    query.append('code_challenge', codeChallenge);
    query.append('code_challenge_method', 'S256');
    for (const [key, value] of Object.entries(options.extraParameters ?? {})) query.append(key, String(value));
    const url = `${options.endpoint}?${query}`;
    return {
      codeChallenge,
      codeVerifier,
      codeChallengeMethod: 'S256',
      state,
      redirectURI,
      toURL: () => url,
    };
  }

  // A request made above, or an object with the "url" to open.
  async authorize(request) {
    const url = typeof request?.toURL === 'function' ? request.toURL() : String(request?.url ?? '');
    const payload = {
      client: compact({
        id: this.providerId,
        description: this.description ?? 'Connect to your account',
        name: this.providerName,
        icon: toImage(this.providerIcon),
      }),
      url,
    };
    const answer = await client().OAuth.authorize(payload);
    return { authorizationCode: answer?.code };
  }

  // A provider's token response (snake_case, with "access_token"), or a token set.
  async setTokens(tokens) {
    const set =
      tokens?.access_token !== undefined
        ? {
            accessToken: tokens.access_token,
            refreshToken: tokens.refresh_token,
            idToken: tokens.id_token,
            scope: tokens.scope,
            expiresIn: tokens.expires_in,
          }
        : // The members of a set the server keeps; a set read back also has "updatedAt", which is
          // the server's to say.
          {
            accessToken: tokens?.accessToken,
            refreshToken: tokens?.refreshToken,
            idToken: tokens?.idToken,
            scope: tokens?.scope,
            expiresIn: tokens?.expiresIn,
          };
    await client().OAuth.setTokens(compact({ ...set, providerId: this.providerId }));
  }

  async getTokens() {
    const answer = await client().OAuth.getTokens(this.providerId);
    const set = answer?.set;
    if (!set) return undefined;
    const updatedAt = new Date(set.updatedAt * 1000);
    return {
      accessToken: set.accessToken,
      refreshToken: set.refreshToken,
      scope: set.scope,
      idToken: set.idToken,
      updatedAt,
      expiresIn: set.expiresIn,
      isExpired() {
        return set.expiresIn !== undefined && set.expiresIn !== null && updatedAt.getTime() + set.expiresIn * 1000 < Date.now();
      },
    };
  }

  // Not waited for: the tokens are gone for this extension either way.
  async removeTokens() {
    unawaited(client().OAuth.removeTokens(this.providerId), 'OAuth/removeTokens');
  }
}

const OAuth = Object.freeze({ PKCEClient, RedirectMethod });

module.exports = { OAuth, PKCEClient, RedirectMethod, REDIRECT_URIS };

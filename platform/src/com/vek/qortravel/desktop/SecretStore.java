package com.vek.qortravel.desktop;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.GeneralSecurityException;
import java.security.Key;
import java.security.KeyStore;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.Base64;
import java.util.HexFormat;
import javax.crypto.Cipher;
import javax.crypto.KeyGenerator;
import javax.crypto.SecretKey;
import javax.crypto.spec.GCMParameterSpec;

/**
 * The desktop's stand-in for the phone's hardware-backed key store: one
 * AES-256 key in a PKCS12 key store file of the data directory, and AES-GCM
 * protection of short secrets (the saved password) with it.
 *
 * <p>The key store needs a password. A constant in this source would protect
 * nothing, and asking the user would break unattended start-up, so each
 * installation draws a random secret once and keeps it in an owner-only file
 * of the user's configuration directory ({@link DataFiles#configDirectory}),
 * not beside the key store: a copy of the data directory (a backup, a synced
 * folder, a support bundle) then holds the store but not the password that
 * opens it. The file's name is drawn from the data directory's path, so each
 * installation finds its own. What guards the key on the desktop is the
 * owner-only permissions of both directories (0700) and files (0600); an
 * earlier installation's secret beside the store is moved on first use.
 *
 * <p>A protected text is {@code "qtks1:" + Base64(nonce || ciphertext || tag)}
 * with a fresh 12-byte nonce per secret. The ':' of the prefix is outside
 * every Base64 alphabet, so a protected text can never be mistaken for a
 * stored plain or Base64 value, and the version lets a later format coexist.
 */
public final class SecretStore {
    public static final String PREFIX = "qtks1:";
    public static final String KEY_STORE_FILE = "keystore.p12";
    /** Where an earlier installation kept the password: beside the key store. */
    public static final String PASSWORD_FILE = "keystore.secret";

    private static final String ALIAS = "qortravel-secret-key";
    private static final String TRANSFORMATION = "AES/GCM/NoPadding";
    private static final int NONCE_BYTES = 12;
    private static final int TAG_BITS = 128;
    // Binds every ciphertext to this format, so one made for another purpose with the same key is refused.
    private static final byte[] ASSOCIATED = "qortravel secret v1".getBytes(StandardCharsets.US_ASCII);

    private static final SecureRandom RANDOM = new SecureRandom();
    private static final Object LOCK = new Object();
    private static Path cachedStore;
    private static SecretKey cachedKey;

    private SecretStore() {}

    /** The protected form of the secret, or null when the key store is not available. */
    public static String protect(String plain) {
        if (plain == null) return null;
        SecretKey key = key();
        if (key == null) return null;
        try {
            byte[] nonce = new byte[NONCE_BYTES];
            RANDOM.nextBytes(nonce);
            Cipher cipher = Cipher.getInstance(TRANSFORMATION);
            cipher.init(Cipher.ENCRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, nonce));
            cipher.updateAAD(ASSOCIATED);
            byte[] sealed = cipher.doFinal(plain.getBytes(StandardCharsets.UTF_8));
            byte[] joined = ByteBuffer.allocate(nonce.length + sealed.length).put(nonce).put(sealed).array();
            return PREFIX + Base64.getEncoder().encodeToString(joined);
        } catch (GeneralSecurityException e) {
            PlatformLog.warn("key store: protecting failed (" + e.getClass().getSimpleName() + ")");
            return null;
        }
    }

    /** The plain secret, or null when the text is not ours, was altered, or the key store is not available. */
    public static String unprotect(String text) {
        if (text == null || !text.startsWith(PREFIX)) return null;
        byte[] joined;
        try {
            joined = Base64.getDecoder().decode(text.substring(PREFIX.length()));
        } catch (IllegalArgumentException e) {
            return null;
        }
        if (joined.length < NONCE_BYTES + TAG_BITS / 8) return null;
        SecretKey key = key();
        if (key == null) return null;
        try {
            Cipher cipher = Cipher.getInstance(TRANSFORMATION);
            cipher.init(Cipher.DECRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, joined, 0, NONCE_BYTES));
            cipher.updateAAD(ASSOCIATED);
            byte[] plain = cipher.doFinal(joined, NONCE_BYTES, joined.length - NONCE_BYTES);
            return new String(plain, StandardCharsets.UTF_8);
        } catch (GeneralSecurityException e) {
            // A wrong tag (altered text, or a text of another installation) is an expected outcome.
            return null;
        }
    }

    /** The key store file of the current settings (for tests and diagnostics; the file may not exist yet). */
    public static Path keyStorePath() throws IOException {
        return DataFiles.dataDirectory(Settings.load()).resolve(KEY_STORE_FILE);
    }

    private static SecretKey key() {
        Path directory;
        try {
            directory = DataFiles.dataDirectory(Settings.load());
        } catch (IOException | RuntimeException e) {
            PlatformLog.warn("key store: the data directory is not usable (" + e.getClass().getSimpleName() + ")");
            return null;
        }
        Path store = directory.resolve(KEY_STORE_FILE);
        synchronized (LOCK) {
            if (cachedKey != null && store.equals(cachedStore)) return cachedKey;
            char[] password = null;
            try {
                password = password(passwordFile(directory), directory.resolve(PASSWORD_FILE));
                SecretKey key = Files.exists(store) ? load(Files.readAllBytes(store), password) : null;
                if (key == null && !Files.exists(store)) {
                    byte[] created = DataFiles.readOrCreate(store, newKeyStore(password));
                    key = load(created, password);
                }
                if (key == null) {
                    // An existing store that does not open is left alone: replacing it would
                    // silently lose every secret it still protects.
                    PlatformLog.warn("key store: " + KEY_STORE_FILE + " cannot be opened; secrets are not protected");
                    return null;
                }
                cachedStore = store;
                cachedKey = key;
                return key;
            } catch (IOException | GeneralSecurityException | RuntimeException e) {
                PlatformLog.warn("key store: not available (" + e.getClass().getSimpleName() + ")");
                return null;
            } finally {
                if (password != null) Arrays.fill(password, '\0');
            }
        }
    }

    /** The password file of the key store in that data directory, in the configuration directory. */
    public static Path passwordFile(Path dataDirectory) throws IOException, GeneralSecurityException {
        byte[] digest = MessageDigest.getInstance("SHA-256")
                .digest(dataDirectory.toAbsolutePath().normalize().toString().getBytes(StandardCharsets.UTF_8));
        String name = "keystore-" + HexFormat.of().formatHex(digest, 0, 16) + ".secret";
        return DataFiles.configDirectory(Settings.load()).resolve(name);
    }

    private static char[] password(Path file, Path beside) throws IOException {
        if (!Files.exists(file) && Files.exists(beside)) moveBesideSecret(beside, file);
        byte[] fresh = new byte[32];
        RANDOM.nextBytes(fresh);
        byte[] encoded = Base64.getEncoder().encode(fresh);
        Arrays.fill(fresh, (byte) 0);
        byte[] kept = DataFiles.readOrCreate(file, encoded);
        Arrays.fill(encoded, (byte) 0);
        String text = new String(kept, StandardCharsets.US_ASCII).trim();
        Arrays.fill(kept, (byte) 0);
        if (text.isEmpty()) throw new IOException("empty key store secret");
        return text.toCharArray();
    }

    /** The secret an earlier installation kept beside the store goes once it reads back from its new place. */
    private static void moveBesideSecret(Path beside, Path file) throws IOException {
        byte[] content = Files.readAllBytes(beside);
        byte[] kept = DataFiles.readOrCreate(file, content);
        try {
            if (Arrays.equals(kept, content)) Files.delete(beside);
        } finally {
            Arrays.fill(content, (byte) 0);
            Arrays.fill(kept, (byte) 0);
        }
    }

    private static byte[] newKeyStore(char[] password) throws GeneralSecurityException, IOException {
        KeyGenerator generator = KeyGenerator.getInstance("AES");
        generator.init(256, RANDOM);
        KeyStore store = KeyStore.getInstance("PKCS12");
        store.load(null, null);
        store.setEntry(ALIAS, new KeyStore.SecretKeyEntry(generator.generateKey()),
                new KeyStore.PasswordProtection(password));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        store.store(out, password);
        return out.toByteArray();
    }

    private static SecretKey load(byte[] content, char[] password) {
        try (InputStream in = new ByteArrayInputStream(content)) {
            KeyStore store = KeyStore.getInstance("PKCS12");
            store.load(in, password);
            Key key = store.getKey(ALIAS, password);
            return key instanceof SecretKey ? (SecretKey) key : null;
        } catch (IOException | GeneralSecurityException e) {
            return null;
        }
    }
}
